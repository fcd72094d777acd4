/* The table of cases that every client of the C interface passes, in C99 so that the
 * MSVC-ABI client compiles it: the C++ interface's test checks the same table against the C++
 * functions, so the C interface and the C++ layer give what the C++ functions give. A row
 * names its function; each client maps the name to the function it calls. */
#ifndef ORVANIUTILS_TESTS_CAPI_CASES_H
#define ORVANIUTILS_TESTS_CAPI_CASES_H

#include <stddef.h>

#include "orvaniutils/c/configutils.h"
#include "orvaniutils/c/fileutils.h"
#include "orvaniutils/c/timeutils.h"

typedef struct CaseText {
    char const* data;
    size_t length;
} CaseText;

typedef struct CaseWideText {
    wchar_t const* data;
    size_t length;
} CaseWideText;

/* Lengths from the literal, so embedded NULs count. */
#define CASE_TEXT(literal) \
    { literal, sizeof(literal) - 1 }
#define CASE_WIDE(literal) \
    { literal, sizeof(literal) / sizeof(wchar_t) - 1 }

/* The user folders every client sets in its environment before its first call, and the
 * client's bases below them with the settable values at their defaults. */
#define CASE_ROAMING_VARIABLE L"ORVANI_USER_ROAMING_DIR"
#define CASE_LOCAL_VARIABLE L"ORVANI_USER_LOCAL_DIR"
#define CASE_ROAMING "C:\\orvani-roaming"
#define CASE_LOCAL "C:\\orvani-local"
#define CASE_ROAMING_BASE CASE_ROAMING "\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\"
#define CASE_LOCAL_BASE CASE_LOCAL "\\Zenlo\\Vuvezoz Eviveviruvirod\\Orvani\\DMQ\\"

typedef struct TransformCase {
    char const* function;
    CaseText input;
    CaseText expected;
} TransformCase;

typedef struct WideTransformCase {
    char const* function;
    CaseWideText input;
    CaseWideText expected;
} WideTransformCase;

typedef struct PredicateCase {
    char const* function;
    CaseText input;
    int expected;
} PredicateCase;

typedef struct WidePredicateCase {
    char const* function;
    CaseWideText input;
    int expected;
} WidePredicateCase;

typedef struct ConversionCase {
    CaseText narrow;
    CaseWideText wide;
} ConversionCase;

static TransformCase const kTransformCases[] = {
    {"toUppercase", CASE_TEXT("abc\xC3\xA4z"), CASE_TEXT("ABC\xC3\xA4Z")},
    {"toUppercase", CASE_TEXT("a\0b"), CASE_TEXT("A\0B")},
    {"toLowercase", CASE_TEXT("ABC\xFF"), CASE_TEXT("abc\xFF")},
    {"trimleft", CASE_TEXT(" \t\r\nab "), CASE_TEXT("ab ")},
    {"trimright", CASE_TEXT(" ab \t\v\f"), CASE_TEXT(" ab")},
    {"trim", CASE_TEXT("  a b  "), CASE_TEXT("a b")},
    {"trim", CASE_TEXT("\xA0x\xA0"), CASE_TEXT("\xA0x\xA0")},
    {"trim", CASE_TEXT(""), CASE_TEXT("")},
    {"trim", CASE_TEXT("   "), CASE_TEXT("")},
    {"escapeJid", CASE_TEXT("john doe's@example.com"), CASE_TEXT("john\\20doe\\27s@example.com")},
    {"escapeJid", CASE_TEXT("a&b/c:d<e>f\"g@h@example.com"),
     CASE_TEXT("a\\26b\\2fc\\3ad\\3ce\\3ef\\22g\\40h@example.com")},
    {"escapeJid", CASE_TEXT("not a jid"), CASE_TEXT("not a jid")},
    {"escapeJid", CASE_TEXT("a\xFF b@d\xFF.com"), CASE_TEXT("a\xEF\xBF\xBD\\20b@d\xFF.com")},
    {"escapeJid", CASE_TEXT("a\0b c@d.com"), CASE_TEXT("a\0b\\20c@d.com")},
    {"unescapeJid", CASE_TEXT("john\\20doe\\27s@example.com"), CASE_TEXT("john doe's@example.com")},
    {"unescapeJid", CASE_TEXT("\xC3\\3a\xFF"), CASE_TEXT("\xEF\xBF\xBD:\xEF\xBF\xBD")},
    {"getJidNode", CASE_TEXT("a\\20b@example.com"), CASE_TEXT("a\\20b")},
    {"getJidNode", CASE_TEXT("nothing"), CASE_TEXT("")},
    {"maskString", CASE_TEXT("password123"), CASE_TEXT("pas********123")},
    {"maskString", CASE_TEXT("ab"), CASE_TEXT("ab********")},
    {"escapeXMLCharacters", CASE_TEXT("a<b>&\"'"), CASE_TEXT("a&lt;b&gt;&amp;\"'")},
    {"escapeXMLCharacters", CASE_TEXT("<\0>"), CASE_TEXT("&lt;\0&gt;")},
    {"encodeFileUriAsPath", CASE_TEXT("file:///C:/a%20b/c%25d"), CASE_TEXT("C:\\a b\\c%d")},
    {"encodeURL", CASE_TEXT("http://host/a b{c}"), CASE_TEXT("http://host/a%20b%7Bc%7D")},
    {"encodeURL", CASE_TEXT("http://h/50%20x"), CASE_TEXT("http://h/50%20x")},
    {"encodeURL", CASE_TEXT("http://h/\xFF"), CASE_TEXT("http://h/\xEF\xBF\xBD")},
    {"decodeURL", CASE_TEXT("a%20b%zz%41%1F"), CASE_TEXT("a b%zzA%1F")},
    {"decodeURL", CASE_TEXT("%00%"), CASE_TEXT("%00%")},
    {"getHostnameFromUrl", CASE_TEXT("https://user@host:8080/path"), CASE_TEXT("user@host:8080")},
    {"getHostnameFromUrl", CASE_TEXT("no scheme"), CASE_TEXT("")},
    {"getMimeType", CASE_TEXT("photo.JPG"), CASE_TEXT("image/jpeg")},
    {"getMimeType", CASE_TEXT("README"), CASE_TEXT("text/plain")},
    {"getMimeType", CASE_TEXT("a.tar.gz"), CASE_TEXT("application/x-gzip")},
    {"getMimeType", CASE_TEXT("a.txt:x.exe"), CASE_TEXT("application/octet-stream")},
    {"getFileExtension", CASE_TEXT("C:\\d.x\\a.txt"), CASE_TEXT("txt")},
    {"getFileExtension", CASE_TEXT("C:\\d\\README"), CASE_TEXT("")},
    {"getFileName", CASE_TEXT("C:\\d\\a.txt"), CASE_TEXT("a.txt")},
    {"getParentDirectory", CASE_TEXT("C:\\d\\a.txt"), CASE_TEXT("C:\\d")},
    {"getFileUrl", CASE_TEXT("C:\\d\\a b.txt"), CASE_TEXT("file:///C:/d/a b.txt")},
    {"escapeFileName", CASE_TEXT("a:b/c?\0d"), CASE_TEXT("a%3Ab%2Fc%3F%00d")},
    {"getHistoryFileName", CASE_TEXT("CON"), CASE_TEXT(CASE_LOCAL_BASE "History\\%43ON.db")},
    {"getHistoryFileName", CASE_TEXT("a@b.c"), CASE_TEXT(CASE_LOCAL_BASE "History\\a@b.c.db")},
};

static WideTransformCase const kWideTransformCases[] = {
    {"toLowercase", CASE_WIDE(L"ABC\x00C4"), CASE_WIDE(L"abc\x00C4")},
    {"trimleft", CASE_WIDE(L"\x00A0 ab"), CASE_WIDE(L"ab")},
    {"trimright", CASE_WIDE(L"ab \x00A0"), CASE_WIDE(L"ab")},
    {"trim", CASE_WIDE(L" \0 "), CASE_WIDE(L"\0")},
    {"escapeJid", CASE_WIDE(L"john doe's@example.com"), CASE_WIDE(L"john\\20doe\\27s@example.com")},
    {"escapeJid", CASE_WIDE(L"\xD800 x@d.com"), CASE_WIDE(L"\xD800\\20x@d.com")},
    {"unescapeJid", CASE_WIDE(L"a\\40b\\5c"), CASE_WIDE(L"a@b\\")},
    {"escapeXMLCharacters", CASE_WIDE(L"<&>"), CASE_WIDE(L"&lt;&amp;&gt;")},
    {"getHostnameFromUrl", CASE_WIDE(L"http://h\x00E9st/x"), CASE_WIDE(L"h\x00E9st")},
    {"clearBlanks", CASE_WIDE(L" a b\tc "), CASE_WIDE(L"abc")},
    {"getFileExtension",
     CASE_WIDE(L"a.b\\c.D\x00C9"
               L"F"),
     CASE_WIDE(L"D\x00C9"
               L"F")},
    {"getFileName", CASE_WIDE(L"C:\\d\\\x00E9.txt"), CASE_WIDE(L"\x00E9.txt")},
    {"getParentDirectory", CASE_WIDE(L"C:\\d\\a.txt"), CASE_WIDE(L"C:\\d")},
    {"getDestinationFolderNameW", CASE_WIDE(L"C:\\d\\e\\\\"), CASE_WIDE(L"e")},
};

static PredicateCase const kPredicateCases[] = {
    {"isASCIIString", CASE_TEXT("plain"), 1},
    {"isASCIIString", CASE_TEXT(""), 0},
    {"isASCIIString", CASE_TEXT("caf\xC3\xA9"), 0},
    {"isASCIIString", CASE_TEXT("a\0b"), 1},
    {"isValidJid", CASE_TEXT("user@example.com"), 1},
    {"isValidJid", CASE_TEXT("@example.com"), 0},
    {"isValidJid", CASE_TEXT("us\ner@example.com"), 0},
    {"isValidEmail", CASE_TEXT("first.last+tag@example.com"), 1},
    {"isValidEmail", CASE_TEXT("first last@example.com"), 0},
    {"isValidEmail", CASE_TEXT("a@b.c\0d"), 0},
    {"isValidEmail", CASE_TEXT("\xFF@example.com"), 0},
    {"isValidPhoneNumber", CASE_TEXT("+49 (89) 123-456"), 1},
    {"isValidPhoneNumber", CASE_TEXT("12a"), 0},
    {"isValidSipUri", CASE_TEXT("sip:alice@example.com"), 1},
    {"isValidSipUri", CASE_TEXT(""), 0},
    {"isValidSipUriWithDTMF", CASE_TEXT("alice@example.com,,123#"), 1},
    {"isValidSipUriWithDTMF", CASE_TEXT("sip:alice@example.com,1"), 0},
    {"isWebUrl", CASE_TEXT("https://x"), 1},
    {"isWebUrl", CASE_TEXT("HTTP://x"), 0},
    {"isImage", CASE_TEXT("x.svg"), 1},
    {"isImage", CASE_TEXT("song.mp3"), 0},
    {"shouldOpen", CASE_TEXT("report.pdf"), 1},
    {"shouldOpen", CASE_TEXT("a.exe"), 0},
    {"shouldOpen", CASE_TEXT("a.exe."), 0},
    {"shouldOpen", CASE_TEXT("a.txt:x.exe"), 0},
    {"shouldOpen", CASE_TEXT("README"), 0},
    {"shouldOpen", CASE_TEXT("x.svg"), 0},
    {"isImageFileType", CASE_TEXT("photo.JPG"), 1},
    {"isImageFileType", CASE_TEXT("x.svg"), 0},
    {"fileExists", CASE_TEXT("C:\\windows"), 1},
    {"fileExists", CASE_TEXT("C:\\no-such-orvani-file"), 0},
    {"fileExists", CASE_TEXT("C:\\windows\0x"), 0},
    {"directoryExists", CASE_TEXT("C:\\windows"), 1},
    {"directoryExists", CASE_TEXT("C:\\no-such-orvani-file"), 0},
    {"checkFileReadPermissions", CASE_TEXT("C:\\no-such-orvani-file"), 0},
};

static WidePredicateCase const kWidePredicateCases[] = {
    {"isValidJid", CASE_WIDE(L"user@example.com"), 1},
    {"isValidJid", CASE_WIDE(L"user@example"), 0},
    {"isWebUrl", CASE_WIDE(L"http"), 1},
    {"isWebUrl", CASE_WIDE(L"ftp://x"), 0},
    {"ValidURL", CASE_WIDE(L"http://host/x"), 1},
    {"ValidURL", CASE_WIDE(L"http://host/\0x"), 0},
    /* Nothing listens on port 1 of the loopback address. */
    {"checkUrlConnection", CASE_WIDE(L"http://127.0.0.1:1/"), 0},
};

typedef struct CanonizeCase {
    CaseWideText url;
    int canonized;
    CaseWideText canonical;
} CanonizeCase;

static CanonizeCase const kCanonizeCases[] = {
    {CASE_WIDE(L"http://host/a%20b"), 1, CASE_WIDE(L"http://host/a b")},
    {CASE_WIDE(L"HTTP://Host/x/../y"), 1, CASE_WIDE(L"HTTP://Host/y")},
    {CASE_WIDE(L"http://host/a\0b"), 0, CASE_WIDE(L"")},
};

static ConversionCase const kConversionCases[] = {
    {CASE_TEXT("abc"), CASE_WIDE(L"abc")},
    {CASE_TEXT(""), CASE_WIDE(L"")},
    {CASE_TEXT("a\0b"), CASE_WIDE(L"a\0b")},
    {CASE_TEXT("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), CASE_WIDE(L"\x00E4\x20AC\xD83D\xDE00")},
};

/* Narrow texts that are not UTF-8 become U+FFFD in the wide form, and unpaired surrogates
 * U+FFFD in the narrow form: these rows go one way only. */
static TransformCase const kToWideOnlyCases[] = {
    {"toUtf16", CASE_TEXT("a\xFF"), CASE_TEXT("a\xEF\xBF\xBD")},
};
static CaseWideText const kLoneSurrogate = CASE_WIDE(L"\xD800x");
static CaseText const kLoneSurrogateAsUtf8 = CASE_TEXT("\xEF\xBF\xBDx");

/* ---- Numbers ---- */

typedef struct NumberTextCase {
    char const* function;
    CaseWideText input;
    unsigned long expected;
} NumberTextCase;

/* toUnsignedShort, toUnsignedLong (wide); the rows of toSignedLong and hexStringToDecimal are
 * narrow and below. */
static NumberTextCase const kUnsignedParseCases[] = {
    {"toUnsignedShort", CASE_WIDE(L"0x10"), 16},
    {"toUnsignedShort", CASE_WIDE(L"70000"), 4464},
    {"toUnsignedLong", CASE_WIDE(L"4294967296"), 4294967295UL},
    {"toUnsignedLong", CASE_WIDE(L"017"), 15},
    {"toUnsignedLong",
     CASE_WIDE(L"12\0"
               L"34"),
     12},
    {"toUnsignedLong", CASE_WIDE(L"x"), 0},
};

typedef struct SignedParseCase {
    CaseText input;
    long expected;
} SignedParseCase;

static SignedParseCase const kSignedLongCases[] = {
    {CASE_TEXT("-0x10"), -16},
    {CASE_TEXT("99999999999"), 2147483647L},
    {CASE_TEXT("-99999999999"), -2147483647L - 1},
    {CASE_TEXT(""), 0},
};

typedef struct HexParseCase {
    CaseText input;
    unsigned long expected;
} HexParseCase;

static HexParseCase const kHexStringCases[] = {
    {CASE_TEXT("0xFF"), 255},
    {CASE_TEXT("ffz1"), 255},
    {CASE_TEXT("zz"), 0},
    {CASE_TEXT("123456789"), 4294967295UL},
};

typedef struct ParseIntCase {
    CaseWideText input;
    int defaultValue;
    int expected;
} ParseIntCase;

static ParseIntCase const kParseIntCases[] = {
    {CASE_WIDE(L" 42"), -1, 42},      {CASE_WIDE(L"42 "), -1, -1},
    {CASE_WIDE(L"4x"), 7, 7},         {CASE_WIDE(L"-2147483648"), 0, -2147483647 - 1},
    {CASE_WIDE(L"2147483648"), 5, 5}, {CASE_WIDE(L""), 3, 3},
};

typedef struct BoolParseCase {
    CaseText input;
    int defaultValue;
    int expected;
} BoolParseCase;

/* Both widths take the same rows. */
static BoolParseCase const kBoolParseCases[] = {
    {CASE_TEXT("TRUE"), 0, 1},
    {CASE_TEXT("fAlSe"), 1, 0},
    {CASE_TEXT("yes"), 1, 1},
    {CASE_TEXT("true "), 0, 0},
};

typedef struct FormatCase {
    char const* function;
    double value; /* exactly representable for every row */
    CaseText expected;
} FormatCase;

/* formatBool_u8/_w, formatInt_u8/_w, formatUnsigned_w, formatDouble_w, decimalToHexString,
 * decimalToRGBString: the wide forms give the same text widened. */
static FormatCase const kFormatCases[] = {
    {"formatBool", 1, CASE_TEXT("true")},
    {"formatBool", 0, CASE_TEXT("false")},
    {"formatInt", -42, CASE_TEXT("-42")},
    {"formatInt", -2147483648.0, CASE_TEXT("-2147483648")},
    {"formatUnsigned", 4294967295.0, CASE_TEXT("4294967295")},
    {"formatDouble", 1.5, CASE_TEXT("1.5")},
    {"formatDouble", 1e20, CASE_TEXT("1e+20")},
    {"formatDouble", 0.125, CASE_TEXT("0.125")},
    {"decimalToHexString", 255, CASE_TEXT("ff")},
    {"decimalToHexString", 0, CASE_TEXT("0")},
    {"decimalToHexString", 4294967295.0, CASE_TEXT("ffffffff")},
    {"decimalToRGBString", 0x00336699, CASE_TEXT("#996633")},
    {"decimalToRGBString", 0, CASE_TEXT("#000000")},
};

/* ---- Comparing, replacing, splitting ---- */

typedef struct CompareCase {
    char const* function;
    CaseText a;
    CaseText b;
    int expected; /* compare: only the sign counts */
} CompareCase;

/* Every row holds for the wide forms too (caseInsensitiveStringCompare, ...Equals, endsWith). */
static CompareCase const kCompareCases[] = {
    {"caseInsensitiveStringCompare", CASE_TEXT("abc"), CASE_TEXT("ABD"), -1},
    {"caseInsensitiveStringCompare", CASE_TEXT("B"), CASE_TEXT("a"), 1},
    {"caseInsensitiveStringCompare", CASE_TEXT("MiXed"), CASE_TEXT("mixED"), 0},
    {"caseInsensitiveStringEquals", CASE_TEXT("MiXed"), CASE_TEXT("mixED"), 1},
    {"caseInsensitiveStringEquals", CASE_TEXT("a"), CASE_TEXT("ab"), 0},
    {"startsWith", CASE_TEXT("prefix-rest"), CASE_TEXT("prefix"), 1},
    {"startsWith", CASE_TEXT("pre"), CASE_TEXT("prefix"), 0},
    {"startsWith", CASE_TEXT("a\0b"), CASE_TEXT("a\0"), 1},
    {"endsWith", CASE_TEXT("name.txt"), CASE_TEXT(".txt"), 1},
    {"endsWith", CASE_TEXT("name.txt"), CASE_TEXT(".TXT"), 0},
    {"endsWith", CASE_TEXT("x"), CASE_TEXT(""), 1},
};

typedef struct ReplaceCase {
    char const* function;
    CaseText text;
    CaseText first;
    CaseText second;
    CaseText expected;
} ReplaceCase;

/* replaceAll and escapeCharacter; every row holds for the wide forms too. */
static ReplaceCase const kReplaceCases[] = {
    {"replaceAll", CASE_TEXT("a.b.c"), CASE_TEXT("."), CASE_TEXT("::"), CASE_TEXT("a::b::c")},
    {"replaceAll", CASE_TEXT("aaa"), CASE_TEXT("aa"), CASE_TEXT("b"), CASE_TEXT("ba")},
    {"replaceAll", CASE_TEXT("abc"), CASE_TEXT(""), CASE_TEXT("x"), CASE_TEXT("abc")},
    {"replaceAll", CASE_TEXT("x"), CASE_TEXT("x"), CASE_TEXT("xx"), CASE_TEXT("xx")},
    {"replaceAll", CASE_TEXT("a\0b"), CASE_TEXT("\0"), CASE_TEXT("-"), CASE_TEXT("a-b")},
    {"escapeCharacter", CASE_TEXT("it's 'x'"), CASE_TEXT("'"), CASE_TEXT("\\"), CASE_TEXT("it\\'s \\'x\\'")},
    {"escapeCharacter", CASE_TEXT(""), CASE_TEXT("'"), CASE_TEXT("\\"), CASE_TEXT("")},
};

typedef struct SplitCase {
    CaseText text;
    CaseText delimiters;
    size_t tokenCount;
    CaseText tokens[4];
} SplitCase;

/* Both widths take the same rows. */
static SplitCase const kSplitCases[] = {
    {CASE_TEXT("a,,b;c"), CASE_TEXT(",;"), 3, {CASE_TEXT("a"), CASE_TEXT("b"), CASE_TEXT("c")}},
    {CASE_TEXT(",,,"), CASE_TEXT(","), 0, {CASE_TEXT("")}},
    {CASE_TEXT("one"), CASE_TEXT(""), 1, {CASE_TEXT("one")}},
    {CASE_TEXT("a\0b c"), CASE_TEXT(" "), 2, {CASE_TEXT("a\0b"), CASE_TEXT("c")}},
};

/* ---- Digits, bytes, SHA-256 ---- */

static wchar_t const kValidDigits[] = L"0123456789*#+";
static wchar_t const kInvalidDigits[] = L"a -,()";

typedef struct BytesCase {
    char const* function; /* hexToString (lower case) or Hex2ASC (upper case) */
    CaseText bytes;
    CaseText expected;
} BytesCase;

static BytesCase const kBytesCases[] = {
    {"hexToString", CASE_TEXT("\x00\xAB\x10"), CASE_TEXT("00ab10")},
    {"hexToString", CASE_TEXT(""), CASE_TEXT("")},
    {"Hex2ASC", CASE_TEXT("\x00\xAB\x10"), CASE_TEXT("00AB10")},
    {"Hex2ASC", CASE_TEXT(""), CASE_TEXT("")},
};

typedef struct DigestCase {
    CaseWideText text;
    CaseText expected; /* Sha256String; Sha256_GetFirst32 gives its first 32 characters */
} DigestCase;

static DigestCase const kDigestCases[] = {
    {CASE_WIDE(L"abc"), CASE_TEXT("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")},
    {CASE_WIDE(L""), CASE_TEXT("")},
    /* U+00E4 hashed as its UTF-8 form C3 A4, an unpaired surrogate as EF BF BD */
    {CASE_WIDE(L"\x00E4"), CASE_TEXT("33E6D73FEE82904C8D7AFB78DE1154D1E8DC2A0EDB08120E63DF5B9385C2D9CC")},
    {CASE_WIDE(L"\xDC00"), CASE_TEXT("83D544CCC223C057D2BF80D3F2A32982C32C3C0DB8E2674820DA5064783FB097")},
};

/* 1 MiB of "a": SHA-256 through the context, and the large-text rows below. */
#define CASE_MEBIBYTE (1024u * 1024u)
static char const kMebibyteOfADigest[] = "9BC1B2A288B26AF7257A36277AE3816A7D4F16E89C1E7E77D0A5C48BAD62B360";

/* ---- File types ---- */

typedef struct FileTypeCase {
    CaseText path;
    OuFileType type;
    char const* name;
} FileTypeCase;

static FileTypeCase const kFileTypeCases[] = {
    {CASE_TEXT("photo.JPG"), OU_FILE_TYPE_IMAGE, "Image"},
    {CASE_TEXT("song.mp3"), OU_FILE_TYPE_AUDIO, "Audio"},
    {CASE_TEXT("clip.MP4"), OU_FILE_TYPE_VIDEO, "Video"},
    {CASE_TEXT("report.pdf"), OU_FILE_TYPE_PDF, "Pdf"},
    {CASE_TEXT("a.tar.gz"), OU_FILE_TYPE_PACKAGE, "Package"},
    {CASE_TEXT("x.docx"), OU_FILE_TYPE_DOCUMENT, "Document"},
    {CASE_TEXT("README"), OU_FILE_TYPE_UNKNOWN, "Unknown"},
};

/* ---- Avatars ---- */

typedef struct AvatarCase {
    unsigned int dpi;
    unsigned int size;
    unsigned int edge;
    char const* identifier;
} AvatarCase;

static AvatarCase const kAvatarCases[] = {
    {96, 64, 64, "medium64"},   {144, 64, 100, "medium100"},        {192, 64, 128, "large128"},
    {96, 32, 32, "small32"},    {4000000000u, 64, 128, "large128"}, {96, 100, 100, "medium100"},
    {96, 128, 128, "large128"},
};

typedef struct RepresentationCase {
    CaseText representation;
    unsigned int edge;
} RepresentationCase;

static RepresentationCase const kRepresentationCases[] = {
    {CASE_TEXT("small32"), 32},   {CASE_TEXT("medium64"), 64}, {CASE_TEXT("medium100"), 100},
    {CASE_TEXT("large128"), 128}, {CASE_TEXT("Large128"), 32}, {CASE_TEXT(""), 32},
};

/* ---- The client's folders, below the user folders the clients set in their environment ---- */

typedef struct FolderCase {
    OuClientFolder folder;
    CaseText expected;
} FolderCase;

/* With the settable values at their defaults. */
static FolderCase const kFolderCases[] = {
    {OU_FOLDER_USER_ROAMING, CASE_TEXT(CASE_ROAMING "\\")},
    {OU_FOLDER_USER_LOCAL_APP, CASE_TEXT(CASE_LOCAL "\\")},
    {OU_FOLDER_ROAMING_BASE, CASE_TEXT(CASE_ROAMING_BASE)},
    {OU_FOLDER_LOCAL_APP_BASE, CASE_TEXT(CASE_LOCAL_BASE)},
    {OU_FOLDER_CONFIG, CASE_TEXT(CASE_ROAMING_BASE "Config\\")},
    {OU_FOLDER_USER_DATA_CONFIG, CASE_TEXT(CASE_ROAMING_BASE "Config\\")},
    {OU_FOLDER_CREDENTIALS, CASE_TEXT(CASE_ROAMING_BASE "Credentials\\")},
    {OU_FOLDER_CUSTOM_EMOTICONS, CASE_TEXT(CASE_ROAMING_BASE "CustomEmoticons\\")},
    {OU_FOLDER_LOG, CASE_TEXT(CASE_LOCAL_BASE "Logs\\")},
    {OU_FOLDER_CERTIFICATES, CASE_TEXT(CASE_LOCAL_BASE "Certificates\\")},
    {OU_FOLDER_DIAGNOSTICS, CASE_TEXT(CASE_LOCAL_BASE "Diagnostics\\")},
    {OU_FOLDER_TELEMETRY, CASE_TEXT(CASE_LOCAL_BASE "Telemetry\\")},
    {OU_FOLDER_EDGE_CACHE, CASE_TEXT(CASE_LOCAL_BASE "msedge\\")},
    {OU_FOLDER_CONTACTS, CASE_TEXT(CASE_LOCAL_BASE "Contacts")},
    {OU_FOLDER_PHOTOS, CASE_TEXT(CASE_LOCAL_BASE "Photo Cache")},
    {OU_FOLDER_AVATAR_NAME, CASE_TEXT("Avatars")},
    {OU_FOLDER_SPELL_CHECK_CUSTOM, CASE_TEXT(CASE_LOCAL_BASE "Dictionaries\\")},
    {OU_FOLDER_SPELL_CHECK_USER, CASE_TEXT(CASE_LOCAL_BASE "User Dictionaries\\")},
};

/* The shared-files folders: location, fallback, expected. */
typedef struct SharedFolderCase {
    char const* function; /* getMyOrvaniFilesLocation or getMyOrvaniFilesDirectory */
    CaseText location;
    CaseText fallback;
    CaseText expected;
} SharedFolderCase;

static SharedFolderCase const kSharedFolderCases[] = {
    {"getMyOrvaniFilesLocation", CASE_TEXT(""), CASE_TEXT("D:\\share"), CASE_TEXT("D:\\share")},
    {"getMyOrvaniFilesLocation", CASE_TEXT("E:\\x"), CASE_TEXT("D:\\share"), CASE_TEXT("E:\\x")},
    {"getMyOrvaniFilesDirectory", CASE_TEXT("E:\\x"), CASE_TEXT("D:\\share"),
     CASE_TEXT("E:\\x\\MyOrvaniFiles\\")},
};

typedef struct ChatsFolderCase {
    CaseText user;
    CaseText expected; /* below the location "E:\\x" */
} ChatsFolderCase;

static ChatsFolderCase const kChatsFolderCases[] = {
    {CASE_TEXT("john\\20doe@example.com"), CASE_TEXT("E:\\x\\MyOrvaniChats\\john\\20doe@example.com\\")},
    {CASE_TEXT("..\\evil"), CASE_TEXT("")},
    {CASE_TEXT("a\0b"), CASE_TEXT("")},
};

/* ---- Configuration ---- */

typedef struct ConfigTextCase {
    OuConfigText text;
    char const* expected;
} ConfigTextCase;

static ConfigTextCase const kConfigTextCases[] = {
    {OU_CONFIG_TRUE, "TRUE"},
    {OU_CONFIG_FALSE, "FALSE"},
    {OU_CONFIG_PRESENCE_SERVER_RIVANO, "Rivano"},
    {OU_CONFIG_PRESENCE_SERVER_KSP, "KSP"},
    {OU_CONFIG_MEDIA_AUDIO, "AUDIO"},
    {OU_CONFIG_MEDIA_PREVIEW_VIDEO, "PREVIEWVIDEO"},
    {OU_CONFIG_MEDIA_VIDEO, "VIDEO"},
    {OU_CONFIG_RVW_SHOW_PHOTOS_KEY, "ShowContactPictures"},
    {OU_CONFIG_RVW_PHOTOS_COMPACT_VIEW, "compactView"},
    {OU_CONFIG_RVW_PHOTOS_FULL_VIEW, "fullView"},
    {OU_CONFIG_RVW_TRUE_VALUE, "TRUE"},
    {OU_CONFIG_RVW_FALSE_VALUE, "FALSE"},
    {OU_CONFIG_RVW_ACCESSIBLE_PRESENCE_KEY, "AccessiblePresence"},
    {OU_CONFIG_RVW_ENABLE_ACCESSIBLE_PRESENCE, "enable"},
    {OU_CONFIG_RVW_DISABLE_ACCESSIBLE_PRESENCE, "disable"},
    {OU_CONFIG_USER_XML_FILE_NAME, "orvani-config-user.xml"},
    {OU_CONFIG_USER_XML_STORE_NAME, "OrvaniConfigUserXml"},
    {OU_CONFIG_TFTP_DEFAULT_XML_FILE_NAME, "orvani-config.xml"},
    {OU_CONFIG_TFTP_GROUP_XML_FILE_KEY, "TFTPGroupXmlFileName"},
    {OU_CONFIG_DONT_LOG_PASSWORD_KEY, "ConnectionPassword"},
    {OU_CONFIG_DONT_LOG_HIDDEN_PASSWORD, "*******"},
    {OU_CONFIG_DIRECTORY_SERVER_RIVANO, "Rivano"},
    {OU_CONFIG_DIRECTORY_SERVER_QRM, "Qrm"},
    {OU_CONFIG_DIRECTORY_SERVER_HVN, "Hvn"},
};

typedef struct ConverterCase {
    OuConfigConverter converter;
    CaseWideText text;
    int expected;
} ConverterCase;

static ConverterCase const kConverterCases[] = {
    {OU_CONVERT_TRUE_FALSE, CASE_WIDE(L"true"), 1},
    {OU_CONVERT_TRUE_FALSE, CASE_WIDE(L"TRUE "), 0},
    /* The converters compare up to the first NUL, as the C++ functions do. */
    {OU_CONVERT_TRUE_FALSE, CASE_WIDE(L"TRUE\0x"), 1},
    {OU_CONVERT_ON_PREM_SSO_TYPE, CASE_WIDE(L"Kerberos"), OU_SSO_KERBEROS},
    {OU_CONVERT_ON_PREM_SSO_TYPE, CASE_WIDE(L"certificate"), OU_SSO_CERTIFICATE},
    {OU_CONVERT_ON_PREM_SSO_TYPE, CASE_WIDE(L""), OU_SSO_NONE},
    {OU_CONVERT_PRODUCT_MODE, CASE_WIDE(L"Phone_Mode"), OU_PRODUCT_MODE_PHONE},
    {OU_CONVERT_PRODUCT_MODE, CASE_WIDE(L"default"), OU_PRODUCT_MODE_DEFAULT},
    {OU_CONVERT_PRODUCT_MODE, CASE_WIDE(L"phone"), OU_PRODUCT_MODE_UNKNOWN},
    {OU_CONVERT_PRESENCE_SERVER, CASE_WIDE(L"KSP"), OU_PRESENCE_SERVER_KSP},
    {OU_CONVERT_PRESENCE_SERVER, CASE_WIDE(L""), OU_PRESENCE_SERVER_RIVANO},
    {OU_CONVERT_MEDIA_PREFERENCE, CASE_WIDE(L"audio"), OU_MEDIA_AUDIO},
    {OU_CONVERT_MEDIA_PREFERENCE, CASE_WIDE(L"PREVIEWVIDEO"), OU_MEDIA_PREVIEW_VIDEO},
    {OU_CONVERT_MEDIA_PREFERENCE, CASE_WIDE(L"x"), OU_MEDIA_VIDEO},
    {OU_CONVERT_DIRECTORY_SERVER, CASE_WIDE(L"rivano"), OU_DIRECTORY_RIVANO},
    {OU_CONVERT_DIRECTORY_SERVER, CASE_WIDE(L"Qrm"), OU_DIRECTORY_QRM},
    {OU_CONVERT_DIRECTORY_SERVER, CASE_WIDE(L""), OU_DIRECTORY_HVN},
    {OU_CONVERT_CTI_WINDOW_BEHAVIOUR, CASE_WIDE(L"OnVideo"), OU_CTI_ON_VIDEO},
    {OU_CONVERT_CTI_WINDOW_BEHAVIOUR, CASE_WIDE(L"never"), OU_CTI_NEVER},
    {OU_CONVERT_CTI_WINDOW_BEHAVIOUR, CASE_WIDE(L"NotOnHold"), OU_CTI_NOT_ON_HOLD},
    {OU_CONVERT_CTI_WINDOW_BEHAVIOUR, CASE_WIDE(L"OnCalls"), OU_CTI_ON_CALLS},
    {OU_CONVERT_CTI_WINDOW_BEHAVIOUR, CASE_WIDE(L"x"), OU_CTI_UNKNOWN},
};

/* ConvertPrefixStringToVector */
static CaseWideText const kPrefixString = CASE_WIDE(L";;ab;c d;;\x00E9;");
static CaseText const kPrefixPieces[] = {CASE_TEXT("ab"), CASE_TEXT("c d"), CASE_TEXT("\xC3\xA9")};

/* ---- Languages and locales (as this system's locale data gives them) ---- */

typedef struct LanguageCase {
    unsigned short langId;
    char const* locale;        /* langIdToLocale */
    char const* fileName;      /* getLanguageFileName with "Strings" */
    char const* cloudLocale;   /* getCloudFormatLocale */
    char const* windowsLocale; /* SpellCheck::langIdToLocale */
    char const* region;        /* SpellCheck::langIdToSubLocaleSymbol */
    int rightToLeft;           /* SpellCheck::isRtlLanguage */
} LanguageCase;

static LanguageCase const kLanguageCases[] = {
    {0x0409, "en-US", "Strings_EN", "en_US", "en-US", "US", 0},
    {0x0407, "de-DE", "Strings_DE", "de_DE", "de-DE", "DE", 0},
    {0x0809, "en-US", "Strings_EN", "en_GB", "en-GB", "GB", 0},
    {0x040D, "he-IL", "Strings_HE", "he_IL", "he-IL", "IL", 1},
    {0x2C1A, "sr-CS", "Strings_SR", "sr_CS", "sr-Latn-ME", "", 0},
    {0x0000, "en-US", "Strings_EN", "en_US", "en-US", "US", 0},
};

typedef struct LocaleNameCase {
    CaseWideText name;
    unsigned short langId;
} LocaleNameCase;

static LocaleNameCase const kLocaleNameCases[] = {
    {CASE_WIDE(L"en-GB"), 0x0809},
    {CASE_WIDE(L"de-DE"), 0x0407},
    {CASE_WIDE(L"xx-YY"), 0x0009},
};

/* getFallbackLanguage over these dictionary names. */
static CaseWideText const kDictionaryNames[] = {CASE_WIDE(L"de_DE"), CASE_WIDE(L"en_US"), CASE_WIDE(L"fr")};
typedef struct FallbackCase {
    unsigned short langId;
    unsigned short fallback;
} FallbackCase;
static FallbackCase const kFallbackCases[] = {
    {0x0407, 0x0407}, {0x0C07, 0x0407}, {0x1009, 0x0409}, {0x0C09, 0x0809}, {0x0411, 0x0000},
};

/* ---- The time base ---- */

typedef struct TimeCase {
    char const* function; /* Time_tToMicroseconds, MicrosecondsToTime_t or getMidnightOnSameDay */
    long long input;
    long long expected;
} TimeCase;

static TimeCase const kTimeCases[] = {
    {"Time_tToMicroseconds", 0, 0},  {"Time_tToMicroseconds", 1700000000, 1700000000000000LL},
    {"Time_tToMicroseconds", -5, 0}, {"MicrosecondsToTime_t", 1700000000999999LL, 1700000000},
    {"MicrosecondsToTime_t", 0, 0},  {"getMidnightOnSameDay", 1700000000123000LL, 1699920000000000LL},
    {"getMidnightOnSameDay", -1, 0},
};

/* 2023-11-14 22:13:20.123 UTC, a Tuesday. */
static OuSystemTime const kSystemTime = {2023, 11, 2, 14, 22, 13, 20, 123};
static long long const kSystemTimeMicroseconds = 1700000000123000LL;
static long long const kSystemTimeSeconds = 1700000000;
/* A month 13 the system refuses. */
static OuSystemTime const kRefusedSystemTime = {2023, 13, 0, 14, 22, 13, 20, 0};
static long long const kRefusedSystemTimeSeconds = -11644473600LL;

#endif /* ORVANIUTILS_TESTS_CAPI_CASES_H */
