// The guard of one Windows session as the service keeps it: the logon
// wait, the logon and the release asked through the pipe, the session
// clock, the end and its countdown. Every verdict comes from the rules.
#include <string.h>
#include "service/service.h"
#include "common/message_codes.h"
#include "config/local_date.h"

#define GUARD_DATE_SIZE CFG_WORK_SIZE
#define COUNTDOWN_LAST_SECOND_MS 1000  // the countdown shows 0 for a second
#define PAUSE_SECONDS_MAX 0xFFFF
#define MINUTES_LEFT_MAX (PROTO_NO_MINUTES - 1)

static void CopyText(char* szTarget, size_t nSize, const char* szSource) {
  size_t nLen = strlen(szSource);
  if (nLen > nSize - 1) nLen = nSize - 1;
  memcpy(szTarget, szSource, nLen);
  szTarget[nLen] = '\0';
}

// A file whose settings do not read still guards, with fixed settings,
// and releases only with a universal password that could be read.
static void LoadSettings(SessionGuard* pGuard, const char* szIniPath) {
  GuardConfig* pConfig = &pGuard->config;
  int nCode = LoadGuardConfigAt(pConfig, szIniPath);
  pGuard->bSettingsRead = nCode == MSG_OK;
  if (nCode != MSG_OK) {
    pConfig->nTests = SERVICE_FALLBACK_TESTS;
    pConfig->nTimeWarning = 0;
    pConfig->nTimeForLog = SERVICE_FALLBACK_TIME_FOR_LOG;
    pConfig->wEndTimeMs = SERVICE_FALLBACK_END_TIME_MS;
    pConfig->nForceTime = SERVICE_FALLBACK_FORCE_TIME;
    pConfig->szUniversal[0] = '\0';
    ReadFirstWord("Security", "Universal", pConfig->szUniversal, szIniPath);
    pGuard->nPendingMessage = (uint8_t)nCode;
  }
  pGuard->bUniversalKnown = pConfig->szUniversal[0] != '\0';
}

void BeginSessionGuard(SessionGuard* pGuard, DWORD nSessionId,
                       const char* szIniPath, int64_t nNowMs) {
  memset(pGuard, 0, sizeof *pGuard);
  pGuard->bInUse = 1;
  pGuard->nSessionId = nSessionId;
  pGuard->nPhase = PROTO_PHASE_WAITING;
  pGuard->nLastVerdict = TICK_BLINK;
  pGuard->nNextStartMs = nNowMs;
  LoadSettings(pGuard, szIniPath);
}

// The session's minutes so far, with the logon's date: also for a session
// that runs past midnight.
static void RecordSessionMinutes(SessionGuard* pGuard, const char* szIniPath) {
  char szDate[GUARD_DATE_SIZE];
  FormatLocalDate(pGuard->tLogon, szDate, sizeof szDate);
  int nMinutes = MinutesToRecord(pGuard->dElapsed);
  RecordAccountDay(szIniPath, pGuard->szUser, nMinutes, szDate);
  pGuard->nMinutesRecorded = nMinutes;
}

void EndSessionGuard(SessionGuard* pGuard, const char* szIniPath) {
  if (!pGuard->bInUse) return;
  if (pGuard->nPhase == PROTO_PHASE_LOGGED_ON)
    RecordSessionMinutes(pGuard, szIniPath);
  FreeUserAccounts(&pGuard->config);
  pGuard->bInUse = 0;
}

// The end, decided once as the rules say. The service always holds
// settings (the fallback ones for a file it cannot read), so only a
// release spares the shutdown.
static void BeginEnd(SessionGuard* pGuard, const char* szIniPath,
                     int64_t nNowMs) {
  DecideEnd(1, 1, pGuard->bReleased, pGuard->config.nForceTime, &pGuard->end);
  if (!pGuard->end.bShutdown) {
    pGuard->nPhase = PROTO_PHASE_RELEASED;
    return;
  }
  // Saved first, so that the countdown is not counted as used.
  if (pGuard->nPhase == PROTO_PHASE_LOGGED_ON)
    RecordSessionMinutes(pGuard, szIniPath);
  unsigned nMs = pGuard->config.wEndTimeMs;
  if (nMs > COUNTDOWN_MAX_MS) nMs = COUNTDOWN_MAX_MS;
  pGuard->nCountdownMs = (int)(nMs / 1000 * 1000);
  pGuard->nPhase = PROTO_PHASE_COUNTDOWN;
  pGuard->nEndStartMs = nNowMs;
  pGuard->nRequestDueMs =
      nNowMs + pGuard->nCountdownMs + COUNTDOWN_LAST_SECOND_MS;
}

static void TickWaiting(SessionGuard* pGuard, const char* szIniPath,
                        int64_t nNowMs) {
  // Counted from the first window the session was given: time spent at
  // Windows' own logon screen is not the guard's to count.
  if (!pGuard->bWaitCounting) return;
  pGuard->nLastVerdict =
      JudgeLogonWait(pGuard->nLogonTicks++, pGuard->config.nTimeForLog);
  if (pGuard->nLastVerdict == TICK_LOGON_EXPIRED)
    BeginEnd(pGuard, szIniPath, nNowMs);
}

static void TickLoggedOn(SessionGuard* pGuard, const char* szIniPath,
                         int32_t tNow, int64_t nNowMs) {
  pGuard->dElapsed = ElapsedSeconds(pGuard->tLogon, tNow);
  TickVerdict nVerdict = JudgeSessionTick(
      pGuard->dLimitSeconds, pGuard->config.nTimeWarning, pGuard->dElapsed);
  pGuard->nLastVerdict = nVerdict;
  if (nVerdict == TICK_TIME_UP) {
    BeginEnd(pGuard, szIniPath, nNowMs);
    return;
  }
  // Each new minute goes to the file at once: a killed service loses
  // less than a minute.
  if (MinutesToRecord(pGuard->dElapsed) > pGuard->nMinutesRecorded)
    RecordSessionMinutes(pGuard, szIniPath);
  if (nVerdict == TICK_WARN && !pGuard->bWarned) {
    pGuard->bWarned = 1;
    pGuard->bWarnPending = 1;
  }
}

void TickSessionGuard(SessionGuard* pGuard, const char* szIniPath,
                      int32_t tNow, int64_t nNowMs) {
  switch (pGuard->nPhase) {
    case PROTO_PHASE_WAITING:
      TickWaiting(pGuard, szIniPath, nNowMs);
      break;
    case PROTO_PHASE_LOGGED_ON:
      TickLoggedOn(pGuard, szIniPath, tNow, nNowMs);
      break;
  }
}

static void MakeLogonResult(int nCode, PipeMessage* pAnswer) {
  memset(pAnswer, 0, sizeof *pAnswer);
  pAnswer->nType = PROTO_LOGON_RESULT;
  pAnswer->nLogonCode = (uint8_t)nCode;
}

static void AcceptLogon(SessionGuard* pGuard, const char* szIniPath,
                        const LogonVerdict* pVerdict, int32_t tNow) {
  const UserAccount* pUser = pGuard->config.pUsers[pVerdict->nUser];
  CopyText(pGuard->szUser, sizeof pGuard->szUser, pUser->szName);
  pGuard->tLogon = tNow;
  pGuard->config.tLoaded = tNow;
  pGuard->dLimitSeconds = pUser->dTimeAllowed * SECONDS_PER_MINUTE;
  pGuard->dElapsed = 0;
  pGuard->nMinutesRecorded = 0;
  pGuard->nLastVerdict = TICK_IDLE;
  pGuard->nPhase = PROTO_PHASE_LOGGED_ON;
  // A new day: yesterday's minutes no longer count.
  if (pVerdict->bNewDay) RecordAccountDay(szIniPath, pGuard->szUser, 0, NULL);
}

void GuardLogon(SessionGuard* pGuard, const char* szIniPath,
                const PipeMessage* pRequest, int32_t tNow, int64_t nNowMs,
                PipeMessage* pAnswer) {
  // Without its settings no account logs on; like an account list that
  // cannot be read, that ends the session, and it costs no attempt.
  int nCode = pGuard->bSettingsRead
                  ? LoadUserAccountsAt(&pGuard->config, szIniPath)
                  : (int)MSG_NO_USERS;
  if (nCode != MSG_OK) {
    MakeLogonResult(nCode, pAnswer);
    BeginEnd(pGuard, szIniPath, nNowMs);
    return;
  }
  LocalMoment now;
  if (!LocalMomentOf(tNow, &now)) memset(&now, 0, sizeof now);
  LogonVerdict verdict;
  JudgeLogon(&pGuard->config, pRequest->szUserName, pRequest->szPassword,
             &now, pGuard->nAttempts, &verdict);
  if (verdict.bCounted) pGuard->nAttempts++;
  if (verdict.bReleased) pGuard->bReleased = 1;
  MakeLogonResult(verdict.nCode, pAnswer);
  if (verdict.nCode == MSG_OK) {
    AcceptLogon(pGuard, szIniPath, &verdict, tNow);
  } else if (verdict.nCode != MSG_REFUSED) {
    BeginEnd(pGuard, szIniPath, nNowMs);
  }
}

static void MakeReleaseResult(int nRelease, int nPauseSeconds,
                              PipeMessage* pAnswer) {
  memset(pAnswer, 0, sizeof *pAnswer);
  pAnswer->nType = PROTO_RELEASE_RESULT;
  pAnswer->nRelease = (uint8_t)nRelease;
  if (nPauseSeconds > PAUSE_SECONDS_MAX) nPauseSeconds = PAUSE_SECONDS_MAX;
  pAnswer->nPauseSeconds = (uint16_t)nPauseSeconds;
}

void GuardRelease(SessionGuard* pGuard, const char* szIniPath,
                  const PipeMessage* pRequest, int64_t nNowMs,
                  PipeMessage* pAnswer) {
  int nLeft = ReleasePauseLeft(&pGuard->streak, nNowMs);
  if (nLeft > 0) {
    MakeReleaseResult(PROTO_RELEASE_PAUSED, nLeft, pAnswer);
    return;
  }
  int bRight = pGuard->bUniversalKnown &&
               strcmp(pRequest->szUniversal, pGuard->config.szUniversal) == 0;
  RecordReleaseTry(&pGuard->streak, bRight, nNowMs);
  if (!bRight) {
    MakeReleaseResult(PROTO_RELEASE_WRONG, 0, pAnswer);
    return;
  }
  MakeReleaseResult(PROTO_RELEASE_DONE, 0, pAnswer);
  pGuard->bReleased = 1;
  if (pGuard->nPhase != PROTO_PHASE_COUNTDOWN) {
    BeginEnd(pGuard, szIniPath, nNowMs);
    return;
  }
  // During the countdown the shutdown decided at its start still comes,
  // at once, but it is never forced.
  ReleaseDuringEnd(&pGuard->end);
  pGuard->nNextForceMs = 0;
  if (pGuard->nRequestDueMs > nNowMs) pGuard->nRequestDueMs = nNowMs;
}

static int RequestDue(const SessionGuard* pGuard, int64_t nNowMs) {
  return pGuard->nPhase == PROTO_PHASE_COUNTDOWN &&
         nNowMs >= pGuard->nRequestDueMs;
}

// The force counts from the request, or from the moment the service
// stopped waiting for a window to make it.
static void NoteRequestMade(SessionGuard* pGuard, int64_t nNowMs) {
  if (pGuard->bRequestMade) return;
  pGuard->bRequestMade = 1;
  if (pGuard->end.nForceSeconds > 0)
    pGuard->nNextForceMs = nNowMs + (int64_t)pGuard->end.nForceSeconds * 1000;
}

int GuardClientEnd(SessionGuard* pGuard, int nReason, int64_t nNowMs,
                   PipeMessage* pAnswer) {
  switch (nReason) {
    case PROTO_END_SHUTDOWN:
      if (!RequestDue(pGuard, nNowMs)) return PROTO_ERR_PHASE;
      NoteRequestMade(pGuard, nNowMs);
      pGuard->nPhase = PROTO_PHASE_ENDED;
      break;
    case PROTO_END_RELEASED:
      if (pGuard->nPhase != PROTO_PHASE_RELEASED) return PROTO_ERR_PHASE;
      break;
    default:  // PROTO_END_SESSION: Windows ends the session, or says so
      pGuard->nNextStartMs = nNowMs + SERVICE_SESSION_END_GRACE_MS;
      break;
  }
  pGuard->bClientEnded = 1;
  GuardState(pGuard, nNowMs, pAnswer);
  return PROTO_OK;
}

static uint16_t MinutesLeftToShow(const SessionGuard* pGuard) {
  if (pGuard->nPhase != PROTO_PHASE_LOGGED_ON) return PROTO_NO_MINUTES;
  int nMinutes = MinutesLeft(pGuard->dLimitSeconds, pGuard->dElapsed);
  if (nMinutes < 0) nMinutes = 0;
  if (nMinutes > MINUTES_LEFT_MAX) nMinutes = MINUTES_LEFT_MAX;
  return (uint16_t)nMinutes;
}

static uint16_t CountdownLeftMs(const SessionGuard* pGuard, int64_t nNowMs) {
  if (pGuard->nPhase != PROTO_PHASE_COUNTDOWN) return 0;
  int64_t nLeft = pGuard->nEndStartMs + pGuard->nCountdownMs - nNowMs;
  if (nLeft < 0 || RequestDue(pGuard, nNowMs)) return 0;
  return (uint16_t)nLeft;
}

void GuardState(SessionGuard* pGuard, int64_t nNowMs, PipeMessage* pAnswer) {
  memset(pAnswer, 0, sizeof *pAnswer);
  pAnswer->nType = PROTO_STATE;
  pAnswer->nPhase = (uint8_t)pGuard->nPhase;
  pAnswer->bBlink = pGuard->nPhase <= PROTO_PHASE_LOGGED_ON &&
                    (pGuard->nLastVerdict == TICK_BLINK ||
                     pGuard->nLastVerdict == TICK_WARN);
  pAnswer->bWarnNow = (uint8_t)pGuard->bWarnPending;
  pGuard->bWarnPending = 0;
  pAnswer->nMinutesLeft = MinutesLeftToShow(pGuard);
  pAnswer->nCountdownMs = CountdownLeftMs(pGuard, nNowMs);
  pAnswer->bShutdownNow = (uint8_t)RequestDue(pGuard, nNowMs);
  pAnswer->nMessage = pGuard->nPendingMessage;
  pGuard->nPendingMessage = MSG_OK;
}

int GuardWantsClient(const SessionGuard* pGuard, int64_t nNowMs) {
  if (!pGuard->bInUse || nNowMs < pGuard->nNextStartMs) return 0;
  // Released: the guarding of the session is over. Ended: the window has
  // made the request; what remains is the service's own force.
  return pGuard->nPhase == PROTO_PHASE_WAITING ||
         pGuard->nPhase == PROTO_PHASE_LOGGED_ON ||
         pGuard->nPhase == PROTO_PHASE_COUNTDOWN;
}

int GuardConfirmOverdue(SessionGuard* pGuard, int64_t nNowMs) {
  if (!RequestDue(pGuard, nNowMs) || pGuard->bRequestMade) return 0;
  if (nNowMs < pGuard->nRequestDueMs + SERVICE_CONFIRM_GRACE_MS) return 0;
  NoteRequestMade(pGuard, nNowMs);
  return 1;
}

int GuardForceDue(SessionGuard* pGuard, int64_t nNowMs) {
  if (pGuard->nNextForceMs == 0 || nNowMs < pGuard->nNextForceMs) return 0;
  pGuard->nNextForceMs = nNowMs + SERVICE_FORCE_RETRY_MS;
  return 1;
}
