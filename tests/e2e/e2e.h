// The end-to-end driver's shared records: the scenario table, the model of
// a scenario's tolvek.ini, and what one run of the guard has shown so far.
#ifndef TOLVEK_E2E_H
#define TOLVEK_E2E_H

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

// ---- The scenario table (scenarios.txt) ----

struct Step {
  int nLine;                       // line in the table, for the reports
  std::vector<std::string> args;   // args[0] is the verb
};

struct Scenario {
  std::string sName;
  int nLine;
  bool bOwnPrefix;  // runs in a Wine prefix of its own (own_prefix.sh)
  std::vector<Step> steps;
};

struct Table {
  std::vector<std::string> baseIni;  // the ini every scenario starts from
  std::vector<Scenario> scenarios;
};

// Reads the table; on a syntax error returns false with sError set.
bool LoadTable(const std::string& sPath, Table* pTable, std::string* psError);

// ---- A scenario's tolvek.ini ----

enum { INI_COMMENT, INI_HEADER, INI_KEY };

struct IniLine {
  int nKind;
  std::string sSection;  // the section the line belongs to
  std::string sKey;      // INI_KEY only
  std::string sText;     // comment text, or the key's value
};

struct IniModel {
  std::vector<IniLine> lines;
  bool bAbsent;     // no file at all
  bool bReadOnly;   // the file carries the read-only attribute
  bool bLocked;     // held open by another program that shares reads only
  bool bTempDir;    // a folder named __GUTMP__.tmp lies beside the file
};

// Date words of the table: {today} and {yesterday} in the guard's
// "%d/%m/%y", by Windows' local time; {other-day-tz}, a TZ value under
// which the C runtime's local date is another day.
std::string ExpandDates(const std::string& sText);
void IniFromBase(const std::vector<std::string>& base, IniModel* pIni);
// Takes the lines of a file in the writer's shape (what IniRender makes),
// keeping the flags; false, the model untouched, for any other shape.
bool IniFromFile(const std::string& sBytes, IniModel* pIni);
void IniSet(IniModel* pIni, const std::string& sSection,
            const std::string& sKey, const std::string& sValue);
// Removes one key, or the whole section when sKey is empty.
void IniDelete(IniModel* pIni, const std::string& sSection,
               const std::string& sKey);
// Removes the section and every section after it.
void IniTruncate(IniModel* pIni, const std::string& sSection);
// The file's bytes, in the shape the guard's writer leaves a file in (keys
// as key=value, one empty line before each header, CRLF line ends), so that
// a rewrite changes only the lines it sets.
std::string IniRender(const IniModel& ini);

// ---- The host: X input and screenshots through Unix commands ----

// Converts between the Unix paths on the command line and Windows paths.
std::string WinPath(const std::string& sUnixPath);
void SetHostDirs(const std::string& sOutUnix);
// Runs a shell command line on the Unix side and waits for it (pumping the
// driver's messages meanwhile). Returns its exit status, or -1.
int RunUnix(const std::string& sCommand, DWORD nTimeoutMs);
// Quotes bytes for the shell, converting Windows-1252 text to UTF-8.
std::string ShellQuote(const std::string& sText);
// Saves the screen as sUnixBase.png (or .xwd); returns the file's path.
std::string Screenshot(const std::string& sUnixBase);

// The Unix path of a Windows path (Wine's own mapping), or "".
std::string UnixPath(const std::string& sWinPath);

// The driver's own top-level window, on a thread of its own, which sees
// the shutdown request as WM_QUERYENDSESSION and vetoes it.
void CreateVetoWindow();
// The requests since the last ResetShutdownRequests.
int ShutdownRequests();
// Called at the first request after a reset, while it is being delivered
// (on the veto's thread): it sees the screen as it is at that moment, not
// at the driver's next look.
void SetShutdownHook(void (*pfnHook)(void));
void ResetShutdownRequests();

// The user's own sign-out, ExitWindowsEx(EWX_LOGOFF, 0), made by the
// driver with its veto window down, so that Wine asks the guard, and only
// the guard (how Wine carries it out: host.cpp); fnWhile runs as the
// driver waits for its end. False with psError set when other windows
// than the guard's would be asked.
struct LogoffSeen {
  bool bCalled;  // ExitWindowsEx returned TRUE
  long nEndMs;   // from the call to wineboot's end
  bool bOver;    // wineboot ended within the driver's wait
};
bool RequestLogoff(DWORD nGuardPid, const std::function<void()>& fnWhile, LogoffSeen* pSeen,
                   std::string* psError);
// Dispatches the driver's messages for about nMs milliseconds.
void Pump(DWORD nMs);

// ---- The guard's windows as a person sees them ----

enum WindowKind { WK_NONE, WK_LOGON, WK_SUPERVISOR, WK_ABOUT, WK_COUNTDOWN,
                  WK_BOX };

const char* KindName(int nKind);
int KindFromName(const std::string& sName);
// Top-level dialogs of the process nPid, visible ones only unless bAll.
std::vector<HWND> GuardDialogs(DWORD nPid, bool bAll);
int ClassifyDialog(HWND hDlg);
// The first dialog of that kind (visible only unless bAll), or NULL.
HWND FindKind(DWORD nPid, int nKind, bool bAll);
// Texts read with WM_GETTEXT, which works across processes. The first
// fails when the window goes away meanwhile.
bool ReadControlText(HWND hWnd, std::string* psText);
std::string ControlText(HWND hWnd);
std::string CaptionText(HWND hWnd);
std::string BoxText(HWND hBox);
// The tray icon in Wine's own tray window (there is no desktop), or NULL;
// and how many red pixels it shows: the blink picture has a red eyeball.
HWND TrayIconWindow();
int TrayIconRedPixels(HWND hIcon);
// The icon's tip as its tooltip holds it, in Windows-1252; false with
// psError set when it cannot be read.
bool TrayTipText(HWND hIcon, std::string* psTip, std::string* psError);
// Describes the visible dialogs, for failure reports.
std::string DescribeScreen(DWORD nPid);

// The path of the module of that name (case ignored) loaded in the
// process; false when it is not loaded.
bool LoadedModule(DWORD nPid, const std::string& sName, std::string* psPath);
// A readable form of bytes: printable ASCII as is, others as \xHH.
std::string Escaped(const std::string& sBytes);

// ---- One run of one scenario ----

struct Run {
  std::string sName;
  std::string sDir;          // the scenario's folder (Windows path)
  std::string sIniPath;
  std::string sGuardExe;     // Windows path of tolvek.exe
  std::string sOutUnix;      // where screenshots and copies go
  IniModel ini;
  std::string sWritten;      // the bytes the driver last wrote
  HANDLE hLock;              // the driver's handle when the file is locked
  PROCESS_INFORMATION pi;    // the guard started last
  bool bStarted;
  bool bExited;
  DWORD nExitCode;
  std::string sKilled;       // how kill-guard ended it (force, linux), or ""
  bool bInLogoff;            // a logoff is being delivered
  bool bEndedInLogoff;       // the guard ended while it was
  std::vector<HWND> boxesExpected;  // every box matched by expect-box
  HWND hBox;                 // the box a press-ok goes to
  DWORD tMark;
  bool bCountdownSeen;
  bool bCountdownAtShutdown; // a countdown showing when the request came
  unsigned long long tShutdownMs;  // wall-clock ms since 1970 at the request
  bool bSawExit, bSawShutdown, bSawFile;
  bool bOwnPrefix;
  std::string sFailure;
};

// Runs the steps of one scenario; returns true when every step held.
bool RunScenario(const Table& table, const Scenario& sc, Run* pRun);
// Ends a guard still running and closes its handles.
void FinishScenario(Run* pRun);

#endif
