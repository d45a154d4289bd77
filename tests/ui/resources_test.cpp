// The resources as the program carries them: every dialog template field by
// field, the version resource block by block, and the two eye icons.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>
#include "resource.h"

namespace {

// Decodes resources from their raw bytes and compares them with expected values written out by
// hand. For dialogs and the version block, FindData gives a pointer into the test's own module,
// and ParseDialog or ParseBlock walks it with a Reader. The icon tests turn each stored image into
// a grid of colours and check the sequence of colours met along straight lines. The manifest tests
// open the built guard exe instead. The parsers do no bounds checks, so one field read with the
// wrong size shifts everything after it.
const WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82;
// Part of every expected control style below, because styles are compared whole and not masked.
const DWORD kChild = WS_CHILD | WS_VISIBLE;

// Used both for parsed controls and for the expected ones. The tables below fill it by position,
// so reordering the fields means rewriting every table. Coordinates are in dialog units as stored,
// not in pixels.
struct Control {
  int nId;
  WORD wClass;
  DWORD dwStyle;
  DWORD dwExStyle;
  short x, y, cx, cy;
  std::wstring sText;  // empty with wIcon set: the icon's ordinal
  WORD wIcon;
};

struct Dialog {
  bool bExtended;
  DWORD dwStyle;
  DWORD dwExStyle;
  short x, y, cx, cy;
  std::wstring sCaption;
  WORD wPoint;
  // Weight, italic and charset are stored only in extended templates. ParseDialog leaves all three
  // at zero for a classic one, and the About table expects those zeros.
  WORD wWeight;
  BYTE bItalic;
  BYTE bCharset;
  std::wstring sFace;
  std::vector<Control> controls;
};

// Reads templates as the dialog manager does.
struct Reader {
  // The next unread byte. Every method moves it forward and none knows where the data ends.
  const BYTE* p;
  WORD Word() { WORD w = *(const WORD*)p; p += 2; return w; }
  DWORD Dword() { DWORD d = *(const DWORD*)p; p += 4; return d; }
  short Short() { return (short)Word(); }
  BYTE Byte() { return *p++; }
  // Reads up to and including the terminating zero, so an empty text still uses up one WORD.
  std::wstring Text() {
    std::wstring s;
    for (WORD w; (w = Word()) != 0;) s += (wchar_t)w;
    return s;
  }
  // A name or ordinal field: ordinal in *pOrdinal, or the text.
  std::wstring NameOrOrdinal(WORD* pOrdinal) {
    *pOrdinal = 0;
    // A leading 0xFFFF means that an ordinal follows: the words FFFF 0082 give ordinal 0x82 and an
    // empty text. A lone zero word gives an empty text and ordinal 0, which is how an absent field
    // reads.
    if (*(const WORD*)p == 0xFFFF) {
      p += 2;
      *pOrdinal = Word();
      return L"";
    }
    return Text();
  }
  // Rounds up to a multiple of four counted from pBase, not from the memory address: offset 30
  // becomes 32, and 32 stays.
  void Align(const BYTE* pBase) {
    while ((p - pBase) % 4) p++;
  }
};

// Returns null when nothing is found under wLang, which the language test relies on; *pSize is
// then left untouched. The pointer refers to the loaded module's own data and must not be freed.
const BYTE* FindData(LPCSTR szType, int nName, WORD wLang, DWORD* pSize) {
  HMODULE hMod = GetModuleHandleA(NULL);
  HRSRC hRes = FindResourceExA(hMod, szType, MAKEINTRESOURCEA(nName), wLang);
  if (!hRes) return nullptr;
  if (pSize) *pSize = SizeofResource(hMod, hRes);
  return (const BYTE*)LockResource(LoadResource(hMod, hRes));
}

// Reads the fields strictly in stored order, since each text's length decides where the next field
// starts. The font fields are read without a test, so the template must have DS_SETFONT, as all
// four here do. A failed EXPECT is recorded and parsing goes on.
Dialog ParseDialog(const BYTE* pBase) {
  Reader r{pBase};
  Dialog d = {};
  WORD wCount;
  // An extended template opens with version 1 and the signature 0xFFFF, where a classic one has
  // its style straight away.
  d.bExtended = ((const WORD*)pBase)[0] == 1 && ((const WORD*)pBase)[1] == 0xFFFF;
  if (d.bExtended) {
    r.p += 4;
    r.Dword();  // help id
    // The two formats store style and extended style in opposite orders. The same swap applies to
    // every control below.
    d.dwExStyle = r.Dword();
    d.dwStyle = r.Dword();
  } else {
    d.dwStyle = r.Dword();
    d.dwExStyle = r.Dword();
  }
  wCount = r.Word();
  d.x = r.Short(); d.y = r.Short(); d.cx = r.Short(); d.cy = r.Short();
  WORD wOrd;
  // The text and the ordinal are both checked, because a menu or class given by ordinal would also
  // return an empty text.
  EXPECT_EQ(r.NameOrOrdinal(&wOrd), L"") << "no menu";
  EXPECT_EQ(wOrd, 0);
  EXPECT_EQ(r.NameOrOrdinal(&wOrd), L"") << "no window class";
  EXPECT_EQ(wOrd, 0);
  d.sCaption = r.Text();
  d.wPoint = r.Word();
  if (d.bExtended) {
    d.wWeight = r.Word();
    d.bItalic = r.Byte();
    d.bCharset = r.Byte();
  }
  d.sFace = r.Text();
  for (WORD i = 0; i < wCount; i++) {
    // Each control starts on a four-byte boundary, while the text or data before it can end on any
    // even offset.
    r.Align(pBase);
    Control c = {};
    if (d.bExtended) {
      // The control's help id is skipped and not compared.
      r.Dword();
      c.dwExStyle = r.Dword();
      c.dwStyle = r.Dword();
    } else {
      c.dwStyle = r.Dword();
      c.dwExStyle = r.Dword();
    }
    c.x = r.Short(); c.y = r.Short(); c.cx = r.Short(); c.cy = r.Short();
    // The id is a DWORD in an extended template and a WORD in a classic one. The cast to short
    // extends the sign, so 0xFFFF and 0xFFFFFFFF both come out as the -1 used in the tables.
    c.nId = d.bExtended ? (int)r.Dword() : (short)r.Word();
    std::wstring sClass = r.NameOrOrdinal(&c.wClass);
    EXPECT_EQ(sClass, L"") << "predefined classes by ordinal";
    // An icon control names its image by ordinal in the place of its text, so 102 lands in wIcon
    // and sText stays empty.
    c.sText = r.NameOrOrdinal(&c.wIcon);
    WORD wExtra = r.Word();
    EXPECT_EQ(wExtra, 0);
    r.p += wExtra;
    d.controls.push_back(c);
  }
  return d;
}

// The assertions leave only this function, not the calling test. The first keeps a null pointer
// from ParseDialog, and the one on the control count keeps the loop's indexes valid.
void ExpectDialog(int nId, WORD wLang, const Dialog& want) {
  const BYTE* pData = FindData(RT_DIALOG, nId, wLang, nullptr);
  ASSERT_TRUE(pData) << "template under its language";
  Dialog got = ParseDialog(pData);
  EXPECT_EQ(got.bExtended, want.bExtended);
  EXPECT_EQ(got.dwStyle, want.dwStyle);
  EXPECT_EQ(got.dwExStyle, want.dwExStyle);
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.cx, want.cx);
  EXPECT_EQ(got.cy, want.cy);
  EXPECT_EQ(got.sCaption, want.sCaption);
  EXPECT_EQ(got.wPoint, want.wPoint);
  EXPECT_EQ(got.wWeight, want.wWeight);
  EXPECT_EQ(got.bItalic, want.bItalic);
  EXPECT_EQ(got.bCharset, want.bCharset);
  EXPECT_EQ(got.sFace, want.sFace);
  ASSERT_EQ(got.controls.size(), want.controls.size());
  for (size_t i = 0; i < want.controls.size(); i++) {
    SCOPED_TRACE("control " + std::to_string(i + 1));
    // Controls are matched by position, not by id, as several share -1. This also pins their order
    // in the template, which Windows uses as the tab order.
    const Control& g = got.controls[i];
    const Control& w = want.controls[i];
    EXPECT_EQ(g.nId, w.nId);
    EXPECT_EQ(g.wClass, w.wClass);
    EXPECT_EQ(g.dwStyle, w.dwStyle) << std::hex << g.dwStyle;
    EXPECT_EQ(g.dwExStyle, w.dwExStyle);
    EXPECT_EQ(g.x, w.x);
    EXPECT_EQ(g.y, w.y);
    EXPECT_EQ(g.cx, w.cx);
    EXPECT_EQ(g.cy, w.cy);
    EXPECT_EQ(g.sText, w.sText);
    EXPECT_EQ(g.wIcon, w.wIcon);
  }
}

const WORD kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const std::wstring kFont = L"MS Sans Serif";

}  // namespace

TEST(Templates, Supervisor) {
  // In order: extended format, style, extended style, x, y, width, height, caption, point size,
  // weight, italic, charset, face, controls.
  Dialog want = {true, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                 0, 0, 0, 224, 154, L"", 8, 0, 0, 1, kFont, {
    {1000, kButton, BS_DEFPUSHBUTTON | WS_TABSTOP | kChild, 0, 167, 133, 50, 14, L"A propos", 0},
    {-1, kButton, BS_GROUPBOX | kChild, 0, 41, 50, 141, 69, L"D\x00e9" L"sactiver TOLVEK", 0},
    {1001, kEdit, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kChild, 0, 61, 79, 101, 15, L"", 0},
    {1002, kButton, BS_PUSHBUTTON | WS_TABSTOP | kChild, 0, 87, 103, 50, 14, L"VALIDER", 0},
    {-1, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 62, 67, 101, 10, L"Mot de passe superviseur", 0},
    {1003, kEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_DISABLED | kChild, 0, 107, 20, 22, 12, L"", 0},
    {-1, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 54, 21, 52, 16, L"Temps restant : ", 0},
    {-1, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 133, 21, 62, 11, L"minutes", 0},
    {-1, kStatic, SS_ICON | kChild, 0, 13, 16, 20, 20, L"", 102},
  }};
  ExpectDialog(IDD_SUPERVISOR, kFrench, want);
}

// The only one of the four templates without WS_CAPTION. Its password edit, 1008, is stored with
// WS_DISABLED, so it cannot take input until the program enables it.
TEST(Templates, Logon) {
  // DEFAULT_CHARSET is 1, the value the other extended templates give as a number.
  Dialog want = {true, WS_POPUP | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 263, 178,
                 L"", 8, 0, 0, DEFAULT_CHARSET, kFont, {
    {1004, kButton, BS_DEFPUSHBUTTON | WS_TABSTOP | kChild, 0, 206, 157, 50, 14, L"A propos", 0},
    {-1, kButton, BS_GROUPBOX | kChild, 0, 37, 32, 184, 122, L"Identification de l'utilisateur", 0},
    {1005, kEdit, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | kChild, 0, 73, 68, 131, 14, L"", 0},
    {-1, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 73, 54, 112, 10, L"Entrez votre nom utilisateur :", 0},
    {1006, kButton, BS_PUSHBUTTON | WS_TABSTOP | kChild, 0, 105, 130, 50, 14, L"ENTRER", 0},
    {1008, kEdit, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_DISABLED | kChild, 0, 73, 107, 132, 12, L"", 0},
    {-1, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 73, 90, 136, 12, L"Entrez votre mot de passe : ", 0},
    {-1, kStatic, SS_ICON | kChild, 0, 235, 7, 21, 20, L"", 102},
    {-1, kStatic, SS_CENTER | SS_CENTERIMAGE | WS_GROUP | kChild,
     WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME, 32, 7, 198, 18, L"TOLVEK", 0},
    {-1, kStatic, SS_ICON | kChild, 0, 7, 7, 21, 20, L"", 102},
  }};
  ExpectDialog(IDD_LOGON, kFrench, want);
}

// The only classic template, hence the false and the zero weight, italic and charset. The texts
// compared are those stored in the template, not what a running dialog may put in their place.
TEST(Templates, About) {
  Dialog want = {false, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                 0, 0, 0, 266, 122, L"A propos de...", 8, 0, 0, 0, kFont, {
    {1007, kButton, BS_DEFPUSHBUTTON | WS_TABSTOP | kChild, 0, 200, 92, 39, 14, L"OK", 0},
    {11, kStatic, SS_LEFT | kChild, 0, 61, 25, 60, 10, L"CompanyName", 0},
    {-1, kStatic, SS_BLACKRECT | kChild, 0, 19, 54, 219, 1, L"", 0},
    {13, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 18, 41, 219, 10, L"FileDescription", 0},
    {19, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 95, 63, 157, 10, L"OSVERSION", 0},
    {17, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 22, 94, 103, 10, L"LegalTrademarks", 0},
    {20, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 22, 62, 53, 10, L"Running on:", 0},
    {15, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 61, 13, 187, 10, L"ProductVersion", 0},
    {-1, kStatic, SS_BLACKRECT | kChild, 0, 19, 79, 219, 1, L"", 0},
    {-1, kStatic, SS_ICON | kChild, 0, 25, 13, 20, 20, L"", 102},
  }};
  ExpectDialog(IDD_ABOUT, kFrench, want);
}

// The only template stored under US English, and the only one with an extended style on the dialog
// itself.
TEST(Templates, Countdown) {
  Dialog want = {true, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT,
                 WS_EX_CLIENTEDGE, 0, 0, 195, 94, L"", 8, 0, 0, 1, kFont, {
    {-1, kButton, BS_GROUPBOX | kChild, 0, 26, 35, 142, 52, L"", 0},
    {1014, kStatic, SS_CENTER | WS_GROUP | kChild, 0, 15, 7, 167, 14, L"", 0},
    {1015, kStatic, SS_CENTER | WS_GROUP | kChild, 0, 38, 40, 114, 15, L"", 0},
    {1016, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 61, 68, 19, 10, L"Static", 0},
    {-1, kStatic, SS_LEFT | WS_GROUP | kChild, 0, 87, 68, 71, 11, L"secondes restantes", 0},
  }};
  ExpectDialog(IDD_COUNTDOWN, kEnglishUs, want);
}

// ExpectDialog already proves that each template exists under its own language, so only the
// lookups under the other one are made here, and they must fail.
TEST(Templates, EachUnderItsOwnLanguageOnly) {
  EXPECT_FALSE(FindData(RT_DIALOG, IDD_COUNTDOWN, kFrench, nullptr));
  for (int nId : {IDD_SUPERVISOR, IDD_LOGON, IDD_ABOUT}) {
    SCOPED_TRACE(nId);
    EXPECT_FALSE(FindData(RT_DIALOG, nId, kEnglishUs, nullptr));
  }
  // Strings are stored in blocks of sixteen, so id 1 with RT_STRING names the block for strings 0
  // to 15 and not a single string.
  EXPECT_FALSE(FindResourceA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(1), RT_STRING))
      << "no string table";
}

namespace {

// One block of a version resource: key, value and children.
struct VersionBlock {
  std::wstring sKey;
  WORD wType;
  // Points into the resource data; nothing is copied.
  const BYTE* pValue;
  // Counts characters when wType is 1 and bytes otherwise.
  WORD wValueLength;
  std::vector<VersionBlock> children;
};

// Reads three header words, the key, padding, the value, padding, and then child blocks up to
// wLength, each by a recursive call. pBase stays the start of the whole resource at every depth,
// because the padding is counted from there and not from the block.
VersionBlock ParseBlock(const BYTE* pBase, const BYTE* p) {
  VersionBlock b;
  const BYTE* pStart = p;
  WORD wLength = ((const WORD*)p)[0];
  b.wValueLength = ((const WORD*)p)[1];
  b.wType = ((const WORD*)p)[2];
  Reader r{p + 6};
  b.sKey = r.Text();
  r.Align(pBase);
  b.pValue = r.p;
  // A length of 4 moves p by 8 bytes for a text value but by 4 for a binary one.
  r.p += b.wType == 1 ? b.wValueLength * 2 : b.wValueLength;
  r.Align(pBase);
  while (r.p < pStart + wLength) {
    b.children.push_back(ParseBlock(pBase, r.p));
    // A child's length covers its header, value and children but not the padding behind it, so p
    // is aligned after each skip. A child at offset 40 with length 30 ends at 70, and the next one
    // starts at 72.
    r.p += ((const WORD*)r.p)[0];
    r.Align(pBase);
  }
  return b;
}

// The stored length can include the terminator, so trailing zeros are cut off. A value made only
// of zeros becomes the empty string.
std::wstring ValueText(const VersionBlock& b) {
  std::wstring s((const wchar_t*)b.pValue, b.wValueLength);
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

}  // namespace

TEST(VersionResource, FixedPartStringTableAndTranslation) {
  DWORD nSize = 0;
  const BYTE* pData = FindData(RT_VERSION, IDV_VERSION, kFrench, &nSize);
  ASSERT_TRUE(pData);
  VersionBlock root = ParseBlock(pData, pData);
  EXPECT_EQ(root.sKey, L"VS_VERSION_INFO");
  // Asserted before the cast, since the fields below are read directly from these bytes.
  ASSERT_EQ(root.wValueLength, sizeof(VS_FIXEDFILEINFO));
  const VS_FIXEDFILEINFO* pFixed = (const VS_FIXEDFILEINFO*)root.pValue;
  EXPECT_EQ(pFixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(pFixed->dwFileVersionMS, 0x00000000u);
  EXPECT_EQ(pFixed->dwFileVersionLS, 0x00010000u);
  EXPECT_EQ(pFixed->dwProductVersionMS, 0x00000000u);
  EXPECT_EQ(pFixed->dwProductVersionLS, 0x00010000u);
  EXPECT_EQ(pFixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(pFixed->dwFileFlags, 0u);
  EXPECT_EQ(pFixed->dwFileOS, 0x40004u);
  EXPECT_EQ(pFixed->dwFileType, 1u);
  EXPECT_EQ(pFixed->dwFileSubtype, 0u);
  EXPECT_EQ(pFixed->dwFileDateMS, 0u);
  EXPECT_EQ(pFixed->dwFileDateLS, 0u);

  ASSERT_EQ(root.children.size(), 2u);
  const VersionBlock& strings = root.children[0];
  EXPECT_EQ(strings.sKey, L"StringFileInfo");
  ASSERT_EQ(strings.children.size(), 1u);
  const VersionBlock& table = strings.children[0];
  // Language 040C and code page 04B0 in hex. The Translation pair at the end must hold the same
  // two numbers, as Windows programs use that pair to build the name of the string table they look
  // up.
  EXPECT_EQ(table.sKey, L"040c04b0");
  // The value checks below pick strings by their index in this list, for example 3 for FileVersion
  // and 10 for ProductVersion. A key added in the middle shifts all the indexes after it.
  const wchar_t* const keys[] = {
      L"Comments", L"CompanyName", L"FileDescription", L"FileVersion",
      L"InternalName", L"LegalCopyright", L"LegalTrademarks",
      L"OriginalFilename", L"PrivateBuild", L"ProductName",
      L"ProductVersion", L"SpecialBuild"};
  ASSERT_EQ(table.children.size(), sizeof(keys) / sizeof(keys[0]));
  for (size_t i = 0; i < table.children.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table.children[i].sKey, keys[i]);
    EXPECT_EQ(table.children[i].wType, 1) << "text value";
  }
  EXPECT_EQ(ValueText(table.children[2]),
            L"Contr\x00f4le d'utilisation de l'ordinateur");
  EXPECT_EQ(ValueText(table.children[3]), L"0.1");
  EXPECT_EQ(ValueText(table.children[4]), L"TOLVEK");
  EXPECT_EQ(ValueText(table.children[7]), L"tolvek.exe");
  EXPECT_EQ(ValueText(table.children[8]), L"");
  EXPECT_EQ(ValueText(table.children[9]), L"TOLVEK");
  EXPECT_EQ(ValueText(table.children[10]), L"0.1");
  EXPECT_EQ(ValueText(table.children[11]), L"");
  // Comments, CompanyName, LegalCopyright and LegalTrademarks must have a value, but their wording
  // is not fixed here.
  for (int i : {0, 1, 5, 6}) {
    EXPECT_NE(ValueText(table.children[i]), L"") << keys[i];
  }

  const VersionBlock& vars = root.children[1];
  EXPECT_EQ(vars.sKey, L"VarFileInfo");
  ASSERT_EQ(vars.children.size(), 1u);
  EXPECT_EQ(vars.children[0].sKey, L"Translation");
  ASSERT_EQ(vars.children[0].wValueLength, 4);
  const WORD* pPair = (const WORD*)vars.children[0].pValue;
  EXPECT_EQ(pPair[0], 0x040C);
  EXPECT_EQ(pPair[1], 0x04B0);
}

namespace {

#pragma pack(push, 2)
// An entry takes 14 bytes in the resource. With default packing the compiler would pad the struct
// to 16, and pEntry + i would miss every entry after the first.
struct GroupEntry {
  BYTE bWidth, bHeight, bColorCount, bReserved;
  WORD wPlanes, wBitCount;
  DWORD dwBytesInRes;
  WORD nId;
};
#pragma pack(pop)

// An icon image as palette colours, top row first; transparent pixels
// (set in the mask) read as -1.
struct IconImage {
  int nSize;
  std::vector<COLORREF> palette;
  // Indexed as [y][x].
  std::vector<std::vector<int>> nPixels;
};

// Bytes of one bitmap row of nBits bits a pixel, padded to 4 bytes.
int RowBytes(int nSize, int nBits) { return (nSize * nBits + 31) / 32 * 4; }

// When the image resource is missing, the result has its size but no palette or pixels. ExpectEye
// then stops at its palette check before it touches a pixel.
IconImage ReadIconImage(HMODULE hMod, const GroupEntry* pEntry) {
  IconImage img = {};
  img.nSize = pEntry->bWidth;
  EXPECT_EQ(pEntry->bHeight, pEntry->bWidth);
  EXPECT_EQ(pEntry->bColorCount, 16);
  EXPECT_EQ(pEntry->wBitCount, 4);
  HRSRC hImage = FindResourceA(hMod, MAKEINTRESOURCEA(pEntry->nId), RT_ICON);
  EXPECT_TRUE(hImage);
  if (!hImage) return img;
  const BYTE* pBits = (const BYTE*)LockResource(LoadResource(hMod, hImage));
  const BITMAPINFOHEADER* pHeader = (const BITMAPINFOHEADER*)pBits;
  int n = img.nSize;
  EXPECT_EQ(pHeader->biWidth, n);
  EXPECT_EQ(pHeader->biHeight, 2 * n) << "colour and mask";
  EXPECT_EQ(pHeader->biBitCount, 4);
  // Header, sixteen palette entries of 4 bytes, colour rows, then mask rows. With a 40-byte header
  // a 16x16 image takes 40 + 64 + 16 * (8 + 4) = 296 bytes.
  EXPECT_EQ(SizeofResource(hMod, hImage),
            pHeader->biSize + 16 * 4 + (DWORD)(n * (RowBytes(n, 4) + RowBytes(n, 1))));
  const RGBQUAD* pPalette = (const RGBQUAD*)(pBits + pHeader->biSize);
  for (int i = 0; i < 16; i++)
    img.palette.push_back(RGB(pPalette[i].rgbRed, pPalette[i].rgbGreen,
                              pPalette[i].rgbBlue));
  const BYTE* pXor = (const BYTE*)(pPalette + 16);
  // The mask follows the colour rows directly, so its start depends on their padded length.
  const BYTE* pAnd = pXor + n * RowBytes(n, 4);
  img.nPixels.assign(n, std::vector<int>(n));
  for (int y = 0; y < n; y++) {
    int nRow = n - 1 - y;  // bottom-up
    for (int x = 0; x < n; x++) {
      // The mask holds eight pixels a byte with the leftmost in the highest bit: x = 10 tests 0x20
      // in the row's second byte.
      bool bClear = pAnd[nRow * RowBytes(n, 1) + x / 8] & (0x80 >> (x % 8));
      BYTE b = pXor[nRow * RowBytes(n, 4) + x / 2];
      // A colour byte holds two pixels, the left one in the upper half: 0x9C gives index 9 for an
      // even x and 12 for the odd x beside it.
      int nIndex = x % 2 ? (b & 0x0F) : (b >> 4);
      img.nPixels[y][x] = bClear ? -1 : (int)img.palette[nIndex];
    }
  }
  return img;
}

// The images of an icon group, in the group's order.
std::vector<IconImage> LoadIconImages(int nGroup) {
  std::vector<IconImage> images;
  HMODULE hMod = GetModuleHandleA(NULL);
  HRSRC hGroup = FindResourceA(hMod, MAKEINTRESOURCEA(nGroup), RT_GROUP_ICON);
  EXPECT_TRUE(hGroup);
  if (!hGroup) return images;
  const WORD* pDir = (const WORD*)LockResource(LoadResource(hMod, hGroup));
  EXPECT_EQ(pDir[1], 1) << "an icon group";
  // The directory starts with three words, the last being the number of images, and the entries
  // follow without a gap.
  const GroupEntry* pEntry = (const GroupEntry*)(pDir + 3);
  for (WORD i = 0; i < pDir[2]; i++) images.push_back(ReadIconImage(hMod, pEntry + i));
  return images;
}

// RGB values never exceed 0x00FFFFFF, so no colour can be mistaken for -1 in the pixel grid.
const int kClear = -1;
const int kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);
const int kRed = RGB(255, 0, 0), kCyan = RGB(0, 255, 255), kGreen = RGB(0, 255, 0);

// Colours met going from (x, y) by (dx, dy), one entry per run.
std::vector<int> Runs(const IconImage& img, int x, int y, int dx, int dy) {
  // Equal neighbours are merged, so the result does not depend on how wide each area is: black,
  // black, cyan, green, green, white becomes black, cyan, green, white. This lets one set of
  // checks serve all three sizes. The walk stops at the picture's edge.
  std::vector<int> runs;
  for (; x >= 0 && x < img.nSize && y >= 0 && y < img.nSize; x += dx, y += dy)
    if (runs.empty() || runs.back() != img.nPixels[y][x])
      runs.push_back(img.nPixels[y][x]);
  return runs;
}

// The eye seen from the front, at any size: (nMid, nMid) is the pixel just
// below and right of the middle.
void ExpectEye(const IconImage& img, int nEyeball) {
  SCOPED_TRACE(testing::Message() << img.nSize << "x" << img.nSize);
  // Also stops here for an image that could not be loaded, before the pixel indexes below are
  // used.
  ASSERT_EQ(img.palette.size(), 16u);
  // The sizes are even, so the middle lies between two pixels. At 32 it falls between 15 and 16,
  // and the walks start on either side of it.
  int nLast = img.nSize - 1, nMid = img.nSize / 2;
  for (int nCorner : {img.nPixels[0][0], img.nPixels[0][nLast],
                      img.nPixels[nLast][0], img.nPixels[nLast][nLast]})
    EXPECT_EQ(nCorner, kClear) << "transparent background";
  // Across the middle: pupil, the iris with its green ring, then the
  // eyeball up to the picture's edge, where the smallest picture has room
  // only for the eyelids' corner.
  for (std::vector<int> runs : {Runs(img, nMid, nMid - 1, 1, 0),
                                Runs(img, nMid - 1, nMid - 1, -1, 0)}) {
    if (img.nSize == 16 && runs.back() == kBlack) runs.pop_back();
    // Black, green, cyan and eyeball are the fewest runs that can pass. The count also keeps the
    // index and the iterators below in range.
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs.front(), kBlack);
    EXPECT_EQ(runs[runs.size() - 2], kCyan);
    EXPECT_EQ(runs.back(), nEyeball);
    // Without the pupil in front and the eyeball at the end, only the iris is left.
    std::vector<int> iris(runs.begin() + 1, runs.end() - 1);
    EXPECT_NE(std::find(iris.begin(), iris.end(), kGreen), iris.end());
    for (int n : iris) EXPECT_TRUE(n == kGreen || n == kCyan);
  }
  // Upwards and downwards: the eyeball ends in the eyelid's outline, then
  // the background.
  for (const std::vector<int>& runs : {Runs(img, nMid - 1, nMid - 1, 0, -1),
                                       Runs(img, nMid, nMid, 0, 1)}) {
    // The pupil, at least one more run of the iris, and the four runs compared as the tail.
    ASSERT_GE(runs.size(), 6u);
    EXPECT_EQ(runs.front(), kBlack);
    const std::vector<int> tail(runs.end() - 4, runs.end());
    EXPECT_EQ(tail, (std::vector<int>{kCyan, nEyeball, kBlack, kClear}));
  }
}

}  // namespace

// Each group carries the tray's 16x16, the usual 32x32 and the large 48x48
// image, all of the same eye.
TEST(Icons, AnEyeSeenFromTheFrontAtEachSize) {
  struct Row { int nId; int nEyeball; };
  for (Row row : {Row{IDI_GUARD, kWhite}, Row{IDI_BLINK, kRed}}) {
    SCOPED_TRACE(row.nId);
    std::vector<IconImage> images = LoadIconImages(row.nId);
    std::vector<int> sizes;
    for (const IconImage& img : images) sizes.push_back(img.nSize);
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));
    for (const IconImage& img : images) ExpectEye(img, row.nEyeball);
    // The checks above read raw bytes; this one shows that Windows itself can make an icon from
    // the group.
    EXPECT_NE(LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(row.nId)),
              (HICON)NULL);
  }
}

TEST(Icons, TheBlinkIconDiffersOnlyByItsEyeball) {
  std::vector<IconImage> guard = LoadIconImages(IDI_GUARD);
  std::vector<IconImage> blink = LoadIconImages(IDI_BLINK);
  ASSERT_EQ(guard.size(), blink.size());
  for (size_t i = 0; i < guard.size(); i++) {
    int n = guard[i].nSize;
    // The loops index both pixel grids with the guard image's size, so the sizes must match first.
    ASSERT_EQ(blink[i].nSize, n);
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        SCOPED_TRACE(testing::Message() << n << "x" << n << " at " << x << "," << y);
        // White must turn red, and any other pixel, transparent ones included, must stay as it is.
        // A stray red pixel in the blink icon fails too, unless the guard icon is red at the same
        // place.
        int nWant = guard[i].nPixels[y][x] == kWhite ? kRed : guard[i].nPixels[y][x];
        EXPECT_EQ(blink[i].nPixels[y][x], nWant);
      }
  }
}

namespace {

// The resources of the built tolvek.exe itself, loaded as data.
struct GuardImage {
  // Loaded as a data file, so none of the exe's code runs. The Z: prefix means that the macro must
  // hold a path that is valid on that drive.
  HMODULE hMod = LoadLibraryExA((std::string("Z:") + TOLVEK_GUARD_EXE).c_str(), NULL,
                                LOAD_LIBRARY_AS_DATAFILE);
  // Runs on every way out of a test, including a failed ASSERT. Pointers into the exe's resources
  // end with it, so they must not outlive the GuardImage.
  ~GuardImage() {
    if (hMod) FreeLibrary(hMod);
  }
};

// For a resource named by number, szName is the number itself and not a pointer to text, so it is
// stored and never dereferenced.
BOOL CALLBACK AddName(HMODULE, LPCSTR, LPSTR szName, LONG_PTR lParam) {
  ((std::vector<ULONG_PTR>*)lParam)->push_back((ULONG_PTR)szName);
  // TRUE keeps the enumeration going, which is how a second manifest would come to light.
  return TRUE;
}

}  // namespace

// Windows reads an exe's manifest only as the RT_MANIFEST (24) resource of
// id 1; a second one (a toolchain's default manifest) would be a link error
// or an ambiguity, so there is exactly one.
TEST(Manifest, OneResourceOfId1InTheExe) {
  GuardImage exe;
  ASSERT_TRUE(exe.hMod) << TOLVEK_GUARD_EXE;
  std::vector<ULONG_PTR> names;
  EnumResourceNamesA(exe.hMod, MAKEINTRESOURCEA(24), AddName, (LONG_PTR)&names);
  EXPECT_EQ(names, std::vector<ULONG_PTR>{1});
}

// What the manifest must say, and what it must never say: each fragment is
// the platform's own spelling.
TEST(Manifest, WhatItAsksOfWindows) {
  GuardImage exe;
  ASSERT_TRUE(exe.hMod) << TOLVEK_GUARD_EXE;
  HRSRC hRes = FindResourceA(exe.hMod, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_TRUE(hRes);
  const char* pText = (const char*)LockResource(LoadResource(exe.hMod, hRes));
  // The length comes from the resource size because the data has no terminating zero to rely on.
  std::string sXml(pText, SizeofResource(exe.hMod, hRes));
  // The unsigned type matters: as a signed char, a byte such as 0xEF would be negative and pass
  // the comparison.
  for (unsigned char c : sXml) ASSERT_LT(c, 0x80) << "ASCII only, no byte-order mark";
  struct Row { const char* szWhat; const char* szText; };
  // These are found as exact substrings, so spacing, quotes and attribute order count. A manifest
  // with the same meaning but another layout fails.
  const Row aRequired[] = {
      {"root", "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"},
      {"common controls", "name=\"Microsoft.Windows.Common-Controls\""},
      {"version 6", "version=\"6.0.0.0\""},
      {"their key", "publicKeyToken=\"6595b64144ccf1df\""},
      // One namespace for the whole trustInfo: XP refuses a trustInfo in
      // the assembly's own namespace, and can refuse the asm.v3 form.
      {"trustInfo", "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v2\">"},
      {"asInvoker", "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"},
      // XP ignores an application element of the asm.v3 namespace only.
      {"DPI-aware", "<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">"},
      {"DPI-aware",
       "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"},
      {"compatibility", "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">"},
      {"Vista", "{e2011457-1546-43c5-a5fe-008deee3d3f0}"},
      {"7", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"},
      {"8", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"},
      {"8.1", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}"},
      {"10 and 11", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"},
  };
  for (const Row& row : aRequired) {
    SCOPED_TRACE(row.szWhat);
    EXPECT_NE(sXml.find(row.szText), std::string::npos) << row.szText;
  }
  // The texts and tolvek.ini are Windows-1252: a UTF-8 active code page
  // would garble every accent. An elevation request would stop the guard
  // at an administrator prompt at every logon of a standard account.
  const Row aForbidden[] = {
      {"code page", "activeCodePage"},
      {"elevation", "requireAdministrator"},
      {"elevation", "highestAvailable"},
      {"trustInfo in asm.v3", "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\""},
  };
  // The plain search also matches inside XML comments, so the manifest cannot contain these words
  // even in a remark.
  for (const Row& row : aForbidden) {
    SCOPED_TRACE(row.szWhat);
    EXPECT_EQ(sXml.find(row.szText), std::string::npos) << row.szText;
  }
}
