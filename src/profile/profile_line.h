// The line rules of profile files, in one place: what a line is (blank,
// comment, header, key line) and which names and value it gives, as the
// look-up, the listing and the writer each see it. Any program that must
// see a file's lines exactly as the library does classifies them here.
// A line is text as ProfileReadLine delivers it: at most 127 characters,
// without its "\n", NUL-terminated (a NUL inside ends its text).
#ifndef TOLVEK_PROFILE_LINE_H
#define TOLVEK_PROFILE_LINE_H

#include <stddef.h>

// Characters skipped before a line's text and after a key's "=".
#define PROFILE_BLANKS " \t"
// Characters that end a key name.
#define PROFILE_KEY_ENDS " \t="
// Characters removed, one by one, from the end of a value.
#define PROFILE_VALUE_TRIM " \t\n"
// First character of a comment line's text, and of a header.
#define PROFILE_COMMENT_CHAR ';'
#define PROFILE_HEADER_OPEN '['
#define PROFILE_HEADER_CLOSE ']'

// What the writer writes: a header read from the target (an empty line
// before it), any other line read from the target, the key's new line, a
// section appended after the target's text.
#define PROFILE_FORMAT_HEADER "\n%s\n"
#define PROFILE_FORMAT_LINE "%s\n"
#define PROFILE_FORMAT_KEY "%s=%s\n"
#define PROFILE_FORMAT_SECTION "\n[%s]\n%s=%s\n"
// The header of a new section written in a rewrite, before its keys; and
// the same when the name fills a line, its "]" then read as a line apart.
#define PROFILE_FORMAT_NEW_HEADER "\n[%s]\n"
#define PROFILE_FORMAT_NEW_HEADER_CUT "\n[%s\n]\n"

// The three views of a line. Where they differ they do so on purpose:
// - Headers. The look-up knows only a "[" in column one, so an indented
//   header is a key line inside the section above; the listing and the
//   writer take a "[" after blanks, so that a hand-indented file still
//   lists its sections and is rewritten with its headers in column one,
//   where the look-up then finds them.
// - A leading "=". The look-up takes the first character into the key name
//   whatever it is ("=x" is the key "=x"), so a line of "=" characters
//   never passes for a key the guard reads; the writer stops at it (an
//   empty name), so such a line never takes the place of a key's line.
//   Neither equals a key that the guard uses, so both rules stay as they are.
// - Names listed. The listing cuts names with ProfileToken, which skips
//   leading "=", blanks (keys) and "]" (headers), so that a line of only
//   those characters lists nothing; the section it seeks is compared by
//   the writer's rule.
// - Comments. The look-up and the listing never see them (ProfileReadLine
//   with flag 1); the writer reads them (flag 0) so that it copies them in
//   place, and compares their key name like any line's: it begins with
//   ";", which no key written by the guard does.
// The writer's view is also the one in which ProfileGetNames seeks the
// section whose keys it lists.
#define PROFILE_VIEW_LOOKUP 0   // ProfileGetString, ProfileGetInt
#define PROFILE_VIEW_LISTING 1  // the names ProfileGetNames lists
#define PROFILE_VIEW_WRITER 2   // ProfileWriteString, ProfileWriteInt

// Kinds of a line.
#define PROFILE_KIND_BLANK 0    // empty or only blanks: never delivered
#define PROFILE_KIND_COMMENT 1  // text begins with ";"
#define PROFILE_KIND_HEADER 2   // a section header (in this view)
#define PROFILE_KIND_KEY 3      // a key name and an "=" after it
#define PROFILE_KIND_OTHER 4    // a key name and no "=": found, no value

// One line as a view sees it. Pointers point into the line, which is not
// changed; names and values are not NUL-terminated at their length.
typedef struct ProfileLine {
  int nKind;           // PROFILE_KIND_...
  const char* pText;   // the first character that is not a blank
  const char* pName;   // header: the section name; KEY, OTHER and (writer)
                       // COMMENT: the key name; null when none
  size_t nNameLen;     // the name's length (may be 0 with pName set)
  const char* pValue;  // KEY: the value as the look-up returns it; else null
  size_t nValueLen;    // the value's length
} ProfileLine;

// The first character of szText that is not a blank (the NUL if none).
const char* ProfileSkipBlanks(const char* szText);

// Classifies szLine as nView sees it, fills *pLine, returns its kind.
int ProfileClassifyLine(const char* szLine, int nView, ProfileLine* pLine);

// The "[" of szLine when nView sees a header in it, else null: the cheap
// test for callers that pass over every line that is not a header.
const char* ProfileHeaderStart(const char* szLine, int nView);

// 1 when the nLen bytes at pName equal szWanted byte for byte, else 0.
int ProfileNameIs(const char* pName, size_t nLen, const char* szWanted);

#endif
