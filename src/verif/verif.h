// The configuration checker: what the guard will do with a tolvek.ini and
// what in it reads otherwise than it looks. It only reads: every look at
// the file goes through the guard's own profile reader and loaders.
#ifndef TOLVEK_VERIF_H
#define TOLVEK_VERIF_H

#include <stddef.h>

#define VERIF_FINDING_SIZE 512   // one finding's text
#define VERIF_PATH_SIZE 1024     // paths as the checker shows them

// Grades of a finding, least serious first; also the exit code's order.
enum VerifGrade {
  GRADE_REMARK = 0,   // legal, worth knowing
  GRADE_WARNING = 1,  // the guard reads it otherwise than it looks
  GRADE_ERROR = 2     // no start, a failing logon or a shutdown
};

// Exit codes of the program.
#define VERIF_EXIT_CLEAN 0
#define VERIF_EXIT_WARNING 1
#define VERIF_EXIT_ERROR 2

struct VerifFinding {
  int nGrade;
  int nLine;  // 0: the finding has no line of its own
  char szText[VERIF_FINDING_SIZE];
};

// A text that grows on the heap; szText is always terminated.
struct VerifText {
  char* szText;
  size_t nLen;
  size_t nCap;
};

// Everything one check produces: the summary of what the guard will do,
// the findings in the order they were made, and their counts by grade.
struct VerifReport {
  VerifText summary;
  VerifFinding* pFindings;
  int nFindings;
  int nCap;
  int anCount[3];
};

// Checks the file at szPath (null: "tolvek.ini" of the current directory,
// exactly as the guard builds it) and fills a new report; null when out of
// memory.
VerifReport* VerifyConfigFile(const char* szPath);
// The same check at the local moment pNow instead of the system's (null:
// none known): the "today" of the accounts and the hour of their next
// logon in the day's time.
struct LocalMoment;
VerifReport* VerifyConfigFileAt(const char* szPath, const LocalMoment* pNow);
void FreeVerifReport(VerifReport* pReport);

// The whole output: summary, findings sorted by line, and the counts line,
// in the platform's text encoding (UTF-8 natively, Windows-1252 on
// Windows). The caller frees the text with free().
char* FormatVerifReport(VerifReport* pReport);
// 2 with an erreur, 1 with an attention, else 0.
int VerifExitCode(const VerifReport* pReport);

// Reporting helpers used by the checks.
VerifReport* NewVerifReport(void);
void AddFinding(VerifReport* pReport, int nGrade, int nLine,
                const char* szFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;
void AppendText(VerifText* pText, const char* szFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Copies bytes read from the file (Windows-1252) into szOut (nSize bytes)
// in the output's encoding; control characters show as "?".
void FileTextForOutput(const char* szFile, char* szOut, size_t nSize);

#endif
