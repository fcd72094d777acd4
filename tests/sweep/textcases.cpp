// The table of text-taking functions shared by the sweeps. Functions that change the shared
// registry or reach the network are left out here (see the note at the end of the table).
#include "sweep/textcases.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "orvaniutils/orvaniutils.h"
#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace sweep {
namespace {

using namespace orvaniutils;

// A screen-compatible memory device context with the default GUI font selected, for the
// control-text functions.
struct MeasuringContext {
    // A context made from a null one matches the screen and needs no window, so the measuring
    // cases run without any UI.
    win::UniqueDC dc{CreateCompatibleDC(nullptr)};
    // A stock font, which nobody has to delete; the cases pass it to the functions beside the
    // context.
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
};

// 120 pixels wide and 40 high: small enough that the mebibyte text overflows it by far, while the
// empty text leaves it blank.
RECT const kControl{0, 0, 120, 40};

}  // namespace

// Each row pairs a name with a captureless lambda that feeds one input to the function or
// functions it covers. Results are dropped and nothing is compared, so a row shows only that the
// calls return. The input is const and has a narrow and a wide form; a row whose function edits
// its text works on a copy. Rows that pass c_str() give no length, so a function reading up to the
// terminator sees just "ab" of the input with embedded NULs, while rows that pass the string
// object hand over all 13 characters.
TextCase const kTextCases[] = {
    // Text conversion and basic operations.
    {"toString", [](TextInput const& in) { toString(in.wide); }},
    {"toString(pointer)", [](TextInput const& in) { toString(in.wide.c_str()); }},
    {"toWideString", [](TextInput const& in) { toWideString(in.narrow); }},
    {"toWideString(pointer)", [](TextInput const& in) { toWideString(in.narrow.c_str()); }},
    {"toUnsignedShort", [](TextInput const& in) { toUnsignedShort(in.wide); }},
    {"toUnsignedLong", [](TextInput const& in) { toUnsignedLong(in.wide); }},
    {"toSignedLong", [](TextInput const& in) { toSignedLong(in.narrow); }},
    {"parseInt", [](TextInput const& in) { parseInt(in.wide, 7); }},
    {"toBool", [](TextInput const& in) { toBool(in.narrow, true); }},
    {"toBool(wide)", [](TextInput const& in) { toBool(in.wide, false); }},
    {"isASCIIString", [](TextInput const& in) { isASCIIString(in.narrow); }},
    {"caseInsensitiveStringCompare",
     [](TextInput const& in) { caseInsensitiveStringCompare(in.narrow, "A\xc3\x84"); }},
    {"caseInsensitiveStringCompare(wide)",
     [](TextInput const& in) { caseInsensitiveStringCompare(in.wide, std::wstring(L"A\x00C4")); }},
    {"caseInsensitiveStringEquals",
     [](TextInput const& in) { caseInsensitiveStringEquals(in.narrow, in.narrow); }},
    {"caseInsensitiveStringEquals(wide)",
     [](TextInput const& in) { caseInsensitiveStringEquals(in.wide, in.wide); }},
    {"startsWith", [](TextInput const& in) { startsWith(in.narrow, "a@"); }},
    {"endsWith", [](TextInput const& in) { endsWith(in.narrow, in.narrow); }},
    {"endsWith(wide)", [](TextInput const& in) { endsWith(in.wide, std::wstring(L"\xDC00")); }},
    {"toUppercase", [](TextInput const& in) { toUppercase(in.narrow); }},
    {"toLowercase", [](TextInput const& in) { toLowercase(in.narrow); }},
    {"toLowercase(wide)", [](TextInput const& in) { toLowercase(in.wide); }},
    {"trim",
     [](TextInput const& in) {
         // The input cannot be changed, so all three calls start from the full text and not from
         // what the call before left over.
         trim(in.narrow);
         trimleft(in.narrow);
         trimright(in.narrow);
     }},
    {"trim(wide)",
     [](TextInput const& in) {
         trim(in.wide);
         trimleft(in.wide);
         trimright(in.wide);
     }},
    {"replaceAll",
     [](TextInput const& in) {
         // A copy, because replaceAll edits its first argument in place.
         std::string text = in.narrow;
         // The replacement contains the searched text. An implementation that searched its own
         // output again would never finish: a, aa, aaa and so on.
         replaceAll(text, "a", "aa");
         // The whole input is the searched text here, so the empty input asks for an empty string
         // to be replaced.
         replaceAll(text, in.narrow, "");
     }},
    {"replaceAll(wide)",
     [](TextInput const& in) {
         std::wstring text = in.wide;
         // Again the replacement contains the searched text, this time as lone surrogates: a low
         // one placed before the high one, which never form a valid pair in that order.
         replaceAll(text, L"\xD800", L"\xDC00\xD800");
         // The overload for single characters, used to put NULs into the middle of the text.
         replaceAll(text, L'a', L'\0');
     }},
    {"clearBlanks",
     [](TextInput const& in) {
         std::wstring text = in.wide;
         clearBlanks(text);
     }},
    {"split",
     [](TextInput const& in) {
         std::vector<std::string> tokens;
         // The byte C3 begins a two-byte UTF-8 sequence, so a delimiter can fall inside a
         // character.
         split(in.narrow, tokens, " @\xc3");
         // The input serves as its own delimiters: a mebibyte of them for the largest input, none
         // for the empty one. tokens is not cleared in between, so this call receives the vector
         // as the first one left it.
         split(in.narrow, tokens, in.narrow);
     }},
    {"secureEraseString",
     [](TextInput const& in) {
         // Copies, because erasing writes over the characters and the input itself must stay as it
         // is.
         std::string narrow = in.narrow;
         std::wstring wide = in.wide;
         secureEraseString(narrow);
         secureEraseString(wide);
     }},
    // Identifiers.
    {"isValidJid", [](TextInput const& in) { isValidJid(in.narrow); }},
    {"isValidJid(wide)", [](TextInput const& in) { isValidJid(in.wide); }},
    {"escapeJid", [](TextInput const& in) { escapeJid(in.narrow); }},
    {"escapeJid(wide)", [](TextInput const& in) { escapeJid(in.wide); }},
    {"unescapeJid", [](TextInput const& in) { unescapeJid(in.narrow); }},
    {"unescapeJid(wide)", [](TextInput const& in) { unescapeJid(in.wide); }},
    {"getJidNode", [](TextInput const& in) { getJidNode(in.narrow); }},
    {"isValidEmail", [](TextInput const& in) { isValidEmail(in.narrow); }},
    {"isValidPhoneNumber", [](TextInput const& in) { isValidPhoneNumber(in.narrow); }},
    {"isValidSipUri", [](TextInput const& in) { isValidSipUri(in.narrow); }},
    {"isValidSipUriWithDTMF", [](TextInput const& in) { isValidSipUriWithDTMF(in.narrow); }},
    {"maskString", [](TextInput const& in) { maskString(in.narrow); }},
    {"escapeXMLCharacters", [](TextInput const& in) { escapeXMLCharacters(in.narrow); }},
    {"escapeXMLCharacters(wide)", [](TextInput const& in) { escapeXMLCharacters(in.wide); }},
    // URLs and number encodings.
    {"encodeFileUriAsPath", [](TextInput const& in) { encodeFileUriAsPath(in.narrow); }},
    {"encodeURL", [](TextInput const& in) { encodeURL(in.narrow); }},
    {"decodeURL", [](TextInput const& in) { decodeURL(in.narrow); }},
    {"isWebUrl", [](TextInput const& in) { isWebUrl(in.narrow); }},
    {"isWebUrl(wide)", [](TextInput const& in) { isWebUrl(in.wide); }},
    {"getHostnameFromUrl",
     [](TextInput const& in) {
         std::string host;
         getHostnameFromUrl(in.narrow, host);
     }},
    {"getHostnameFromUrl(wide)",
     [](TextInput const& in) {
         std::wstring host;
         getHostnameFromUrl(in.wide, host);
     }},
    {"hexStringToDecimal", [](TextInput const& in) { hexStringToDecimal(in.narrow); }},
    {"hexToString",
     [](TextInput const& in) {
         // Copies the raw bytes, NULs included, as unsigned values: the byte 80 arrives as 128 and
         // not as a negative char.
         hexToString(std::vector<unsigned char>(in.narrow.begin(), in.narrow.end()));
     }},
    {"URLUtils::CanonizeUrl",
     [](TextInput const& in) {
         std::wstring canonical;
         URLUtils::CanonizeUrl(in.wide, &canonical);
     }},
    {"URLUtils::ValidURL", [](TextInput const& in) { URLUtils::ValidURL(in.wide); }},
    // SHA-256.
    {"Sha256String", [](TextInput const& in) { Sha256String(in.wide.c_str()); }},
    {"Sha256_GetFirst32", [](TextInput const& in) { Sha256_GetFirst32(in.wide.c_str()); }},
    {"Sha256_Calc",
     [](TextInput const& in) {
         // The context has to be initialised before any data is added to it. This row stops after
         // adding the data and asks for no digest.
         _Sha256Hash context;
         Sha256_Init(&context);
         // Sha256_Calc is given a pointer to non-const bytes, so it gets a copy.
         std::string bytes = in.narrow;
         // &bytes[0] is valid for an empty string too, where it points at the terminator and the
         // length is 0. The length goes along, so bytes behind a NUL count as well: 13 of them for
         // the input with embedded NULs. The largest size, 1048576, fits in Windows' 32-bit long.
         Sha256_Calc(&context, reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<long>(bytes.size()));
     }},
    // Command line and secure strings.
    {"CWinCommandLineParser",
     [](TextInput const& in) {
         // The parser is given a pointer into this buffer, so the copy is writable and is declared
         // first: it is then destroyed after the parser.
         std::wstring text = in.wide;
         CWinCommandLineParser parser(&text[0]);
         parser.init();
         parser.getOptions();
     }},
    {"CommandLineHelper::extractParameter",
     [](TextInput const& in) {
         // The hostile text takes each role in turn: the whole command line, the value behind a
         // known parameter, and the parameter name looked up in a well-formed line. With the empty
         // input the second line is just "-uri ", a parameter without a value.
         CommandLineHelper::extractParameter(dmq::SecureString(in.narrow), L"-uri");
         CommandLineHelper::extractParameter(dmq::SecureString("-uri " + in.narrow), L"-uri");
         CommandLineHelper::extractParameter(dmq::SecureString("-uri a"), in.wide);
     }},
    {"CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine",
     [](TextInput const& in) {
         // The function changes the command line it is given, so it works on a copy.
         std::wstring text = in.wide;
         CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine(text);
         // Two switches on one line: the first is followed by the hostile text, the second ends
         // the line with no value behind it. With the empty input the first has only blanks
         // between it and the second.
         text = L"--userpass " + in.wide + L" --userpass";
         CommandLineHelper::extractAndEraseUserNamePasswordFromCommandLine(text);
     }},
    {"CommandLineHelper::getValueFromCmdline",
     [](TextInput const& in) {
         CommandLineHelper::getValueFromCmdline(in.wide, L"-name");
         // The same text is both the value and the name searched for, so the name occurs in the
         // line even though no switch of that name was meant. For the empty input the name is
         // empty.
         CommandLineHelper::getValueFromCmdline(L"-name " + in.wide, in.wide);
     }},
    {"SecureString round trip",
     [](TextInput const& in) {
         dmq::SecureString secure(in.narrow);
         std::string narrow = SecureStringUtils::getUnsecureString(secure);
         std::wstring wide = SecureStringUtils::getUnsecureWideString(secure);
         // The two plain copies are overwritten before they are freed. They are not compared with
         // the input, which for invalid text need not survive the conversion.
         secureEraseString(narrow);
         secureEraseString(wide);
     }},
    // Files and content types.
    {"FileUtils::getHistoryFileName", [](TextInput const& in) { FileUtils::getHistoryFileName(in.narrow); }},
    {"FileUtils::escapeFileName", [](TextInput const& in) { FileUtils::escapeFileName(in.narrow); }},
    {"FileUtils::getMyOrvaniFilesLocation",
     [](TextInput const& in) { FileUtils::getMyOrvaniFilesLocation(in.narrow, in.narrow); }},
    {"FileUtils::fileExists",
     [](TextInput const& in) {
         FileUtils::fileExists(in.narrow);
         FileUtils::directoryExists(in.narrow);
         FileUtils::fileSize(in.narrow);
         FileUtils::checkFileReadPermissions(in.narrow);
     }},
    {"FileUtils::isImageFileType", [](TextInput const& in) { FileUtils::isImageFileType(in.narrow); }},
    {"FileUtils::getFileExtension",
     [](TextInput const& in) {
         FileUtils::getFileExtension(in.narrow);
         FileUtils::getFileExtension(in.wide);
     }},
    {"FileUtils::getFileName",
     [](TextInput const& in) {
         FileUtils::getFileName(in.narrow);
         FileUtils::getFileName(in.wide);
     }},
    {"FileUtils::getParentDirectory",
     [](TextInput const& in) {
         FileUtils::getParentDirectory(in.narrow);
         FileUtils::getParentDirectory(in.wide);
     }},
    {"FileUtils::getDestinationFolderNameW",
     [](TextInput const& in) { FileUtils::getDestinationFolderNameW(in.wide); }},
    {"FileUtils::getAbsolutePath", [](TextInput const& in) { FileUtils::getAbsolutePath(in.wide); }},
    {"FileUtils::getFileUrl", [](TextInput const& in) { FileUtils::getFileUrl(in.narrow); }},
    // The file operations run in the child's own temporary working folder.
    {"FileUtils::createDirectory",
     [](TextInput const& in) {
         FileUtils::createDirectory(in.narrow);
         FileUtils::createParentDirectory(in.narrow);
     }},
    {"FileUtils::renameFile",
     [](TextInput const& in) {
         // The target is the source with a 2 added, so the names differ as strings. Read as C
         // strings, the input with embedded NULs gives "ab" for both, because the 2 lands behind
         // the first NUL. The empty input renames "" to "2".
         FileUtils::renameFile(in.narrow, in.narrow + "2");
         FileUtils::wrenameFile(in.wide, in.wide + L"2");
     }},
    {"FileUtils::copyFile",
     [](TextInput const& in) { FileUtils::copyFile(in.narrow, in.narrow + "2", true); }},
    {"FileUtils::removeFile", [](TextInput const& in) { FileUtils::removeFile(in.narrow); }},
    {"FileUtils::findMatchingFile",
     [](TextInput const& in) {
         std::wstring name;
         FileUtils::findMatchingFile(in.wide, name);
     }},
    {"FileUtils::getFileType",
     [](TextInput const& in) {
         FileUtils::getFileType(in.narrow);
         FileUtils::getFileTypeName(in.narrow);
     }},
    {"FileUtils::getImageSizeFromRepresentation",
     [](TextInput const& in) { FileUtils::getImageSizeFromRepresentation(in.narrow); }},
    {"FileUtils::setAppIdentifier",
     [](TextInput const& in) {
         FileUtils::setAppIdentifier(in.narrow);
         FileUtils::setCompanyName(in.narrow);
         FileUtils::setInstallationDirectory(in.wide);
     }},
    {"MimeUtils::getMimeType", [](TextInput const& in) { MimeUtils::getMimeType(in.narrow); }},
    {"MimeUtils::isImage", [](TextInput const& in) { MimeUtils::isImage(in.narrow); }},
    {"MimeUtils::shouldOpen", [](TextInput const& in) { MimeUtils::shouldOpen(in.narrow); }},
    {"HtmlImgUtils::extractImageSrcPaths",
     [](TextInput const& in) { HtmlImgUtils::extractImageSrcPaths(in.narrow); }},
    {"HtmlImgUtils::updateSourceToValue",
     [](TextInput const& in) {
         // First the hostile text is the markup and the new value is harmless, then the markup is
         // well formed and the value is hostile. The quotes, angle brackets and ampersand of the
         // mebibyte text would break the src attribute if they were inserted unescaped.
         HtmlImgUtils::updateSourceToValue(in.narrow, "a.png");
         HtmlImgUtils::updateSourceToValue("<r><img id=\"screencapture\" src=\"x\"/></r>", in.narrow);
     }},
    // Configuration and locale.
    {"ConfigUtils::Converter",
     [](TextInput const& in) {
         // Six functions named Converter, each in its own scope, share this row, so a failure
         // reported under its name can come from any of them.
         ConfigUtils::Converter(in.wide);
         ConfigUtils::OnPremSsoType::Converter(in.wide);
         ConfigUtils::ProductMode::Converter(in.wide);
         ConfigUtils::PresenceServer::Converter(in.wide);
         ConfigUtils::MediaPreference::Converter(in.wide);
         ConfigUtils::DirectoryServer::Converter(in.wide);
     }},
    {"ConfigUtils::ConvertPrefixStringToVector",
     [](TextInput const& in) { ConfigUtils::ExcludeDMQDeviceNames::ConvertPrefixStringToVector(in.wide); }},
    {"ConfigUtils::CTIWindowBehaviourConvert",
     [](TextInput const& in) { ConfigUtils::TelephonyConfigConstants::CTIWindowBehaviourConvert(in.wide); }},
    {"getLanguageFileName", [](TextInput const& in) { getLanguageFileName(0x0409, in.wide.c_str()); }},
    {"SpellCheck::localeToLangId", [](TextInput const& in) { SpellCheck::localeToLangId(in.wide.c_str()); }},
    // System.
    {"SystemUtils::getEnvVar", [](TextInput const& in) { SystemUtils::getEnvVar(in.wide); }},
    {"SystemUtils::getPathFromEnvVar",
     [](TextInput const& in) {
         // The one row with a handler. It catches only what derives from std::exception; anything
         // else thrown here, and any exception from another row, passes on to the caller.
         try {
             SystemUtils::getPathFromEnvVar(in.wide);
         } catch (std::exception const&) {
             // Its contract: an unset variable is reported by an exception.
         }
     }},
    {"SystemUtils::getProcessIDByName",
     [](TextInput const& in) {
         // Both values of the flag are tried, since each may take its own path through the
         // function.
         SystemUtils::getProcessIDByName(in.wide, true);
         SystemUtils::getProcessIDByName(in.wide, false);
     }},
    {"SystemUtils::isNetworkConnectionAvailable",
     [](TextInput const& in) { SystemUtils::isNetworkConnectionAvailable(in.wide); }},
    {"SystemUtils::addDllSearchPath", [](TextInput const& in) { SystemUtils::addDllSearchPath(in.wide); }},
    {"RegistryUtils::queryKeyforSubKeysAndValues",
     [](TextInput const& in) { RegistryUtils::queryKeyforSubKeysAndValues(in.wide); }},
    // UI helpers.
    {"getYRDControlTextWidthInPixels",
     [](TextInput const& in) {
         // Each measuring row makes its own context, so nothing that a function leaves selected in
         // it can affect the next row. It lives until the lambda returns, after the call that uses
         // its handle.
         MeasuringContext context;
         getYRDControlTextWidthInPixels(in.wide, context.dc.get(), context.font);
     }},
    {"getYRDControlTextWithElipsis",
     [](TextInput const& in) {
         MeasuringContext context;
         getYRDControlTextWithElipsis(in.wide, context.dc.get(), context.font, kControl, 4);
     }},
    {"getYRDControlTextInMultilines",
     [](TextInput const& in) {
         MeasuringContext context;
         getYRDControlTextInMultilines(in.wide, context.dc.get(), context.font, kControl, 4);
     }},
    // Left out: SystemUtils::executeDeviceCMD, which runs its text as a command (that is its
    // job), and playSystemSound; CommandLineHelper::submitCommandLine, which hands the text to whichever
    // instance window of the machine answers (another test's, here); the registry writers and removers
    // (RegDelnode, RegisterProtocolHandler,
    // UnRegisterProtocolHandler), which would change keys every process of the machine shares
    // under a hostile name, and URLUtils::checkUrlConnection, which reaches the network.
};

// Taken from the array itself, so an added or removed row needs no second edit.
std::size_t const kTextCaseCount = sizeof kTextCases / sizeof kTextCases[0];

namespace {

// Characters that the escaping, URL and address rules all treat specially.
constexpr char kBusyPiece[] = "a@b.c/%41 <&>'\"\\:;=?#x";
// The narrow piece with its last letter exchanged for U+00E4 and a surrogate pair, the two halves
// of U+1F600. With 16-bit wchar_t that makes 24 units against 22 narrow characters.
constexpr wchar_t kBusyWidePiece[] = L"a@b.c/%41 <&>'\"\\:;=?#\x00E4\xD83D\xDE00";

// Repeats the piece until the text has at least a mebibyte of characters, then cuts it to exactly
// that many. The piece must not be empty, or the loop would never end.
template <class String>
String mebibyteOf(String const& piece) {
    String text;
    while (text.size() < testsupport::kMiB) text += piece;
    // The cut usually falls inside a piece. The 22 narrow characters fit 47662 times with 12 left
    // over, so the text ends in "<&". The 24 wide units fit 43690 times with 16 left over, so it
    // ends at the backslash and no surrogate pair is split.
    text.resize(testsupport::kMiB);
    return text;
}

}  // namespace

// Each row holds a function that builds its texts on request, so the mebibyte strings take no
// memory until a sweep asks for them. The narrow form comes first, the wide one second. In the
// invalid_utf8 row the wide literal is split before its last letter, because a hexadecimal escape
// takes in every hex digit that follows and would swallow the b.
HostileInput const kHostileInputs[] = {
    {"mebibyte",
     [] {
         // The pieces are wrapped in string objects so that the template deduces a string type and
         // not an array. The size counts characters, so the wide text takes two mebibytes of
         // memory.
         return TextInput{mebibyteOf(std::string(kBusyPiece)), mebibyteOf(std::wstring(kBusyWidePiece))};
     }},
    {"invalid_utf8",
     [] {
         // Stray continuation, truncated sequences, an overlong NUL, bytes no UTF-8 uses; the
         // wide form carries the non-characters and replacement character the decoders produce.
         return TextInput{
             std::string(
                 "a\x80\xbf\xc3\x28@\xe2\x82 \xf0\x28\x8c\xbc\xc0\x80\xfe\xff\xf8\x88\x80\x80\x80%\xe2"),
             std::wstring(L"a\xFFFD@\xFFFE\xFFFF\xFDD0"
                          L"b")};
     }},
    {"lone_surrogates",
     [] {
         // UTF-16 surrogates alone and reversed; the narrow form carries them as three-byte
         // sequences, which UTF-8 forbids.
         return TextInput{std::string("a\xed\xa0\x80@b\xed\xbf\xbf.c\xed\xa0\xbd"),
                          std::wstring(L"a\xD800@b\xDFFF.c\xDC00\xD800\xDBFF")};
     }},
    {"embedded_nul",
     [] {
         // The length is given because construction from a bare literal would stop at the first
         // NUL and leave "ab". The literal spells out 12 characters and its own terminator is the
         // 13th, so the text ends in two NULs.
         return TextInput{std::string("ab\0cd@ef.gh\0", 13), std::wstring(L"ab\0cd@ef.gh\0", 13)};
     }},
    {"empty", [] { return TextInput{}; }},
};

// Counted from the array as well, so the sweeps take in a new input without another change.
std::size_t const kHostileInputCount = sizeof kHostileInputs / sizeof kHostileInputs[0];

}  // namespace sweep
