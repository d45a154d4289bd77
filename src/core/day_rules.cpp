// The day's-time rules: reading allowed hours, choosing a weekday's values,
// planning a logon and judging its ticks. No clock and no file here.
#include "core/day_rules.h"
#include "core/rules.h"
#include "config/config_keys.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

// Turns the text of allowed hours into sorted, disjoint periods, picks the slot that governs a
// weekday, and decides whether a logon may start and how many seconds it gets. PlanAccountLogon
// runs the whole path: DayHoursOf chooses and parses the hours, DayBudget finds the minutes, and
// PlanDayLogon weighs both against the second of the day. Periods are held in minutes but moments
// and session lengths in seconds, so comparisons multiply by SECONDS_PER_MINUTE. Nothing is kept
// between calls; results go into the caller's structures.
#define SECONDS_PER_HOUR 3600

// The slot number is the row's index in s_aDayKeys, so moving a row would give a weekday another
// day's keys.
struct DayKeyNames {
  const char* szTime;
  const char* szHours;
};

// Sunday first, as the weekday numbers run; the every-day keys last.
static const DayKeyNames s_aDayKeys[DAY_SLOTS] = {
    {KEY_TIME_SUNDAY, KEY_HOURS_SUNDAY},
    {KEY_TIME_MONDAY, KEY_HOURS_MONDAY},
    {KEY_TIME_TUESDAY, KEY_HOURS_TUESDAY},
    {KEY_TIME_WEDNESDAY, KEY_HOURS_WEDNESDAY},
    {KEY_TIME_THURSDAY, KEY_HOURS_THURSDAY},
    {KEY_TIME_FRIDAY, KEY_HOURS_FRIDAY},
    {KEY_TIME_SATURDAY, KEY_HOURS_SATURDAY},
    {KEY_TIME_ALLOWED, KEY_HOURS},
};

int MomentSecondOfDay(const LocalMoment* pMoment) {
  return pMoment->nHour * SECONDS_PER_HOUR +
         pMoment->nMinute * SECONDS_PER_MINUTE + pMoment->nSecond;
}

const char* DayTimeKey(int nSlot) {
  if (nSlot < 0 || nSlot >= DAY_SLOTS) return NULL;
  return s_aDayKeys[nSlot].szTime;
}

const char* DayHoursKey(int nSlot) {
  if (nSlot < 0 || nSlot >= DAY_SLOTS) return NULL;
  return s_aDayKeys[nSlot].szHours;
}

// Reading the hours ------------------------------------------------------

static int IsBlank(char c) { return c == ' ' || c == '\t'; }
static int IsDigit(char c) { return c >= '0' && c <= '9'; }

static const char* SkipBlanks(const char* p, const char* pEnd) {
  while (p < pEnd && IsBlank(*p)) p++;
  return p;
}

// What one time of a period reads as.
#define CLOCK_OK 0
#define CLOCK_UNREADABLE 1
#define CLOCK_OUTSIDE 2

// Reads "H:MM" or "HH:MM" at *pp (moved past it) into *pnMinute.
static int ReadClock(const char** pp, const char* pEnd, int* pnMinute) {
  // Works on a copy, so *pp stays put when the time is unreadable. It does move for CLOCK_OUTSIDE,
  // which lets ReadPeriod go on to the second time.
  const char* p = *pp;
  int nHour = 0;
  int nDigits = 0;
  // One or two digits: a third one then stands where ":" must.
  while (p < pEnd && IsDigit(*p) && nDigits < 2) {
    nHour = nHour * 10 + (*p - '0');
    p++;
    nDigits++;
  }
  if (nDigits == 0) return CLOCK_UNREADABLE;
  // Three characters must remain before p[1] and p[2] are looked at: "9:5" leaves only two after
  // the hour and is unreadable.
  if (pEnd - p < 3 || p[0] != ':' || !IsDigit(p[1]) || !IsDigit(p[2]))
    return CLOCK_UNREADABLE;
  int nMinute = (p[1] - '0') * 10 + (p[2] - '0');
  *pp = p + 3;
  // "24:00" passes as minute 1440, while "24:01" and "12:60" are outside; *pnMinute is then not
  // written.
  if (nMinute > 59 || nHour > 24 || (nHour == 24 && nMinute != 0))
    return CLOCK_OUTSIDE;
  *pnMinute = nHour * 60 + nMinute;
  return CLOCK_OK;
}

// Reads one comma-separated part, its blanks already cut: -1 for a good
// period in *pPeriod, else the HoursFaultKind of the part.
static int ReadPeriod(const char* p, const char* pEnd, DayPeriod* pPeriod) {
  int nStart = 0;
  int nEnd = 0;
  int nFirst = ReadClock(&p, pEnd, &nStart);
  if (nFirst == CLOCK_UNREADABLE) return HOURS_UNREADABLE;
  p = SkipBlanks(p, pEnd);
  if (p == pEnd || *p != '-') return HOURS_UNREADABLE;
  p = SkipBlanks(p + 1, pEnd);
  int nSecond = ReadClock(&p, pEnd, &nEnd);
  // Text left after the second time spoils the part: "08:00-12:000" stops one digit short of pEnd.
  if (nSecond == CLOCK_UNREADABLE || p != pEnd) return HOURS_UNREADABLE;
  // Judged only once the whole part has the right form, so "25:00-x" is unreadable, not outside
  // the day.
  if (nFirst == CLOCK_OUTSIDE || nSecond == CLOCK_OUTSIDE)
    return HOURS_OUTSIDE_DAY;
  // A period cannot cross midnight: "22:00-06:00" gives 1320 and 360 and is refused, so a night is
  // written "22:00-24:00,00:00-06:00".
  if (nEnd <= nStart) return HOURS_REVERSED;
  pPeriod->nStart = nStart;
  pPeriod->nEnd = nEnd;
  return -1;
}

static void AddFault(HoursFaults* pFaults, int nKind, int nPart,
                     int nOffset, int nLength) {
  if (pFaults == NULL) return;
  // Set before the room is checked, so nKinds also covers faults that are only counted in nLost.
  pFaults->nKinds |= 1u << nKind;
  if (pFaults->nFaults >= DAY_MAX_FAULTS) {
    pFaults->nLost++;
    return;
  }
  HoursFault* pFault = &pFaults->aFaults[pFaults->nFaults++];
  pFault->nKind = nKind;
  pFault->nPart = nPart;
  pFault->nOffset = nOffset;
  pFault->nLength = nLength;
}

static int Overlaps(const DayPeriod* pA, const DayPeriod* pB) {
  // Strict on both sides: 08:00-12:00 and 12:00-14:00 share no minute and raise no fault.
  return pA->nStart < pB->nEnd && pB->nStart < pA->nEnd;
}

// The kind of fault of a good period against those kept so far, or -1.
static int KeepFault(const DayPeriod* pKept, int nKept,
                     const DayPeriod* pPeriod) {
  // Must come before the overlap test: ReadPart still stores an overlapping period, so
  // HOURS_OVERLAP may be returned only while pKept has a free entry.
  if (nKept >= DAY_MAX_PERIODS) return HOURS_TOO_MANY;
  for (int i = 0; i < nKept; i++)
    if (Overlaps(&pKept[i], pPeriod)) return HOURS_OVERLAP;
  return -1;
}

// Sorts the kept periods by start and joins those that overlap or touch.
static void StoreUnion(DayPeriod* pKept, int nKept, DayHours* pHours) {
  // Insertion sort in place. The merge below compares with the last stored period alone, which
  // works only when starts ascend.
  for (int i = 1; i < nKept; i++) {
    DayPeriod period = pKept[i];
    int j = i;
    for (; j > 0 && pKept[j - 1].nStart > period.nStart; j--)
      pKept[j] = pKept[j - 1];
    pKept[j] = period;
  }
  pHours->nPeriods = 0;
  for (int i = 0; i < nKept; i++) {
    int nLast = pHours->nPeriods - 1;
    // Touching periods join too: 480-720 and 720-840 become 480-840.
    if (nLast >= 0 && pKept[i].nStart <= pHours->aPeriods[nLast].nEnd) {
      // A period inside the last one must not shorten it: 540-600 after 480-840 changes nothing.
      if (pKept[i].nEnd > pHours->aPeriods[nLast].nEnd)
        pHours->aPeriods[nLast].nEnd = pKept[i].nEnd;
      continue;
    }
    pHours->aPeriods[pHours->nPeriods++] = pKept[i];
  }
}

// Reads the part [pStart, pEnd) of szText: a period to keep joins pKept,
// a fault goes to pFaults.
static void ReadPart(const char* szText, const char* pStart,
                     const char* pEnd, int nPart, DayPeriod* pKept,
                     int* pnKept, HoursFaults* pFaults) {
  pStart = SkipBlanks(pStart, pEnd);
  while (pEnd > pStart && IsBlank(pEnd[-1])) pEnd--;
  DayPeriod period = {0, 0};
  int nKind = ReadPeriod(pStart, pEnd, &period);
  if (nKind < 0) nKind = KeepFault(pKept, *pnKept, &period);
  // An overlapping period is kept as well as reported, since StoreUnion folds it in; other faulty
  // ones are dropped.
  if (nKind < 0 || nKind == HOURS_OVERLAP) pKept[(*pnKept)++] = period;
  if (nKind >= 0)
    AddFault(pFaults, nKind, nPart, (int)(pStart - szText),
             (int)(pEnd - pStart));
}

void ParseDayHours(const char* szText, DayHours* pHours,
                   HoursFaults* pFaults) {
  memset(pHours, 0, sizeof(*pHours));
  if (pFaults != NULL) memset(pFaults, 0, sizeof(*pFaults));
  const char* pTextEnd = szText + strlen(szText);
  if (SkipBlanks(szText, pTextEnd) == pTextEnd) return;
  // Set before any part is read, so a text with no readable period ends up limited with no
  // periods, and PeriodAt finds none.
  pHours->bLimited = 1;
  DayPeriod aKept[DAY_MAX_PERIODS];
  int nKept = 0;
  int nPart = 1;
  const char* pPart = szText;
  for (const char* pComma; (pComma = strchr(pPart, ',')) != NULL;
       pPart = pComma + 1)
    ReadPart(szText, pPart, pComma, nPart++, aKept, &nKept, pFaults);
  // The text after the last comma, or all of it when there is none. "08:00-12:00," leaves an empty
  // part 2, reported as unreadable.
  ReadPart(szText, pPart, pTextEnd, nPart, aKept, &nKept, pFaults);
  StoreUnion(aKept, nKept, pHours);
}

// Choosing a weekday's values -------------------------------------------

static int IsWeekday(int nWeekday) {
  return nWeekday >= 0 && nWeekday < DAY_WEEKDAYS;
}

static int IsBlankText(const char* szText) {
  const char* pEnd = szText + strlen(szText);
  return SkipBlanks(szText, pEnd) == pEnd;
}

int DayTimeSlot(const AccountDays* pDays, int nWeekday) {
  // The flag decides, not the minutes, so a weekday set to 0 keeps its 0 instead of taking the
  // every-day budget.
  if (IsWeekday(nWeekday) && pDays->abMinutesSet[nWeekday]) return nWeekday;
  return DAY_EVERY;
}

int DayHoursSlot(const AccountDays* pDays, int nWeekday) {
  // Hours that are written but unreadable are not blank: they still govern the weekday, with no
  // fallback to the every-day hours.
  if (IsWeekday(nWeekday) && !IsBlankText(pDays->aszHours[nWeekday]))
    return nWeekday;
  return DAY_EVERY;
}

int DayBudget(const AccountDays* pDays, int nWeekday) {
  return pDays->anMinutes[DayTimeSlot(pDays, nWeekday)];
}

void DayHoursOf(const AccountDays* pDays, int nWeekday, DayHours* pHours,
                HoursFaults* pFaults) {
  ParseDayHours(pDays->aszHours[DayHoursSlot(pDays, nWeekday)], pHours,
                pFaults);
}

// The logon plan ----------------------------------------------------------

static const DayPeriod* PeriodAt(const DayHours* pHours, int nSecondOfDay) {
  for (int i = 0; i < pHours->nPeriods; i++) {
    const DayPeriod* pPeriod = &pHours->aPeriods[i];
    if (pPeriod->nStart * SECONDS_PER_MINUTE <= nSecondOfDay &&
        nSecondOfDay < pPeriod->nEnd * SECONDS_PER_MINUTE)
      return pPeriod;
  }
  return NULL;
}

static int NextStart(const DayHours* pHours, int nSecondOfDay) {
  // The first start past the moment is the nearest one, because StoreUnion left the periods in
  // ascending order.
  for (int i = 0; i < pHours->nPeriods; i++)
    if (pHours->aPeriods[i].nStart * SECONDS_PER_MINUTE > nSecondOfDay)
      return pHours->aPeriods[i].nStart;
  return DAY_NO_PERIOD;
}

static void Admit(LogonPlan* pPlan, int nEndsBy, int64_t nLength) {
  pPlan->nResult = PLAN_ADMITTED;
  pPlan->nEndsBy = nEndsBy;
  pPlan->nLengthSeconds = nLength;
}

void PlanDayLogon(int nBudget, int nUsed, const DayHours* pHours,
                  int nSecondOfDay, LogonPlan* pPlan) {
  memset(pPlan, 0, sizeof(*pPlan));
  // The cleared 0 would read as a period starting at midnight.
  pPlan->nNextStart = DAY_NO_PERIOD;
  int64_t nUsedCounted = nUsed < 0 ? 0 : nUsed;
  // Widened to 64 bits first, as a large budget in seconds would overflow an int.
  int64_t nLeft = ((int64_t)nBudget - nUsedCounted) * SECONDS_PER_MINUTE;
  // Whole minutes: a budget with less than one left is spent.
  if (nLeft < SECONDS_PER_MINUTE) {
    pPlan->nResult = PLAN_SPENT;
    return;
  }
  if (pHours == NULL || !pHours->bLimited) {
    Admit(pPlan, PLAN_END_BUDGET, nLeft);
    return;
  }
  const DayPeriod* pPeriod = PeriodAt(pHours, nSecondOfDay);
  if (pPeriod == NULL) {
    pPlan->nResult = PLAN_OUTSIDE_HOURS;
    pPlan->nNextStart = NextStart(pHours, nSecondOfDay);
    return;
  }
  int64_t nToEnd = (int64_t)pPeriod->nEnd * SECONDS_PER_MINUTE - nSecondOfDay;
  // At 19:29:30 in a period ending 19:30, nToEnd is 30, so the logon is refused even with budget
  // left.
  if (nToEnd < SECONDS_PER_MINUTE) {
    pPlan->nResult = PLAN_SPENT;
    return;
  }
  // With 60 minutes left at 19:00 and a period ending 19:30, 1800 is below 3600 and the period
  // ends the session.
  if (nToEnd < nLeft)
    Admit(pPlan, PLAN_END_PERIOD, nToEnd);
  else
    Admit(pPlan, PLAN_END_BUDGET, nLeft);
}

void PlanAccountLogon(const AccountDays* pDays, int nUsedToday,
                      const LocalMoment* pMoment, LogonPlan* pPlan) {
  DayHours hours;
  DayHoursOf(pDays, pMoment->nWeekday, &hours, NULL);
  PlanDayLogon(DayBudget(pDays, pMoment->nWeekday), nUsedToday, &hours,
               MomentSecondOfDay(pMoment), pPlan);
}

// The running session -----------------------------------------------------

static int ClampToInt(int64_t nValue) {
  if (nValue > INT_MAX) return INT_MAX;
  if (nValue < INT_MIN) return INT_MIN;
  return (int)nValue;
}

int DayMinutesToRecord(int nUsedAtLogon, int64_t nElapsedSeconds) {
  int64_t nUsed = nUsedAtLogon < 0 ? 0 : nUsedAtLogon;
  int64_t nElapsed = nElapsedSeconds < 0 ? 0 : nElapsedSeconds;
  // The division drops the unfinished minute: 20 used and 119 seconds elapsed record 21.
  return ClampToInt(nUsed + nElapsed / SECONDS_PER_MINUTE);
}

void FormatDayClock(int nMinute, char* szText, size_t nSize) {
  if (nSize == 0) return;
  szText[0] = '\0';
  // These limits keep the text at five characters: 1170 gives "19:30".
  if (nMinute < 0 || nMinute > DAY_MINUTES || nSize < DAY_CLOCK_TEXT_SIZE)
    return;
  snprintf(szText, nSize, "%02d:%02d", nMinute / 60, nMinute % 60);
}
