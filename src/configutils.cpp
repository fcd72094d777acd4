/*
 * Turns configuration texts into enum values and supplies the fixed texts used as keys, values and
 * file names. The enum converters share firstMatch, which ignores case and falls back to a
 * default, so no input is reported as an error. Most texts are function-local statics returned by
 * value, which lets callers change their copy freely. The only state that changes is the
 * one-window flag at the end.
 */
#include "orvaniutils/configutils.h"

#include <initializer_list>
#include <utility>

#include "orvaniutils/textutils.h"

namespace orvaniutils {
namespace ConfigUtils {

namespace {

// The value of the first text that matches, in the order given; otherwise the default.
template <class Enum>
Enum firstMatch(std::wstring const& text, std::initializer_list<std::pair<std::wstring, Enum>> choices,
                Enum otherwise) {
    // The order matters only if two choices differ by nothing but case; then the first one wins.
    // An empty text goes through the same comparison as any other.
    for (auto const& choice : choices)
        if (caseInsensitiveStringEquals(text, choice.first)) return choice.second;
    return otherwise;
}

// Unlike the other texts these exist from load on, so the converter reads them without a
// first-use guard.
const std::wstring kOnCalls = L"OnCalls";
const std::wstring kOnVideo = L"OnVideo";
const std::wstring kNotOnHold = L"NotOnHold";
const std::wstring kNever = L"Never";

// One flag for the whole process, false until SetIsOneWindow is called.
bool isOneWindow = false;

}  // namespace

// Built on the first call, so it can be used even while statics of other files are being
// initialised.
std::wstring TRUEStr() {
    static const std::wstring text = L"TRUE";
    return text;
}

std::wstring FALSEStr() {
    static const std::wstring text = L"FALSE";
    return text;
}

// Only "TRUE" in any case is true. Texts such as "1" or "yes" are false, just like an empty one,
// so a false result does not mean that "FALSE" was given.
bool Converter(std::wstring const& text) { return caseInsensitiveStringEquals(text, TRUEStr()); }

namespace OnPremSsoType {

OrvaniOnPremSsoType Converter(std::wstring const& text) {
    static const std::wstring kerberos = L"Kerberos", certificate = L"Certificate";
    // An unrecognised text, a misspelt one included, means no single sign-on.
    return firstMatch(text, {{kerberos, Kerberos}, {certificate, Certificate}}, NoOnPremSso);
}

}  // namespace OnPremSsoType

namespace ProductMode {

namespace {
// Shared by both conversion directions, so what toWideString writes is what Converter recognises.
// Returning a reference is possible because the static outlives its callers.
std::wstring const& phoneModeText() {
    static const std::wstring text = L"Phone_Mode";
    return text;
}
std::wstring const& defaultModeText() {
    static const std::wstring text = L"Default";
    return text;
}
}  // namespace

OrvaniProductMode Converter(std::wstring const& text) {
    return firstMatch(text, {{phoneModeText(), PhoneMode}, {defaultModeText(), DefaultMode}}, UnknownMode);
}

// Everything but PhoneMode becomes "Default". UnknownMode therefore does not survive a round trip:
// it is written as "Default" and read back as DefaultMode.
std::wstring toWideString(OrvaniProductMode mode) {
    return mode == PhoneMode ? phoneModeText() : defaultModeText();
}

}  // namespace ProductMode

namespace PresenceServer {

std::wstring RIVANO() {
    static const std::wstring text = L"Rivano";
    return text;
}

std::wstring KSP() {
    static const std::wstring text = L"KSP";
    return text;
}

// Only "KSP" is compared. "Rivano" gives RivanoServer through the default, as does any unknown
// text, so the caller cannot tell the two apart.
ServerType Converter(std::wstring const& text) {
    return firstMatch(text, {{KSP(), KspServer}}, RivanoServer);
}

}  // namespace PresenceServer

namespace MediaPreference {

std::wstring audio() {
    static const std::wstring text = L"AUDIO";
    return text;
}

std::wstring previewVideo() {
    static const std::wstring text = L"PREVIEWVIDEO";
    return text;
}

std::wstring video() {
    static const std::wstring text = L"VIDEO";
    return text;
}

Media Converter(std::wstring const& text) {
    // "VIDEO" is not in the list because Video is the default; an unknown text means Video as
    // well.
    return firstMatch(text, {{audio(), Audio}, {previewVideo(), PreviewVideo}}, Video);
}

}  // namespace MediaPreference

std::wstring RVWUtils::getShowPhotosKey() {
    static const std::wstring text = L"ShowContactPictures";
    return text;
}

std::wstring RVWUtils::getPhotosCompactView() {
    static const std::wstring text = L"compactView";
    return text;
}

std::wstring RVWUtils::getPhotosFullView() {
    static const std::wstring text = L"fullView";
    return text;
}

// Forwards to TRUEStr, so a value written with it is one that the bool Converter reads as true.
std::wstring RVWUtils::getTrueValue() { return TRUEStr(); }

std::wstring RVWUtils::getFalseValue() { return FALSEStr(); }

std::wstring RVWUtils::getAccessiblePresenceKey() {
    static const std::wstring text = L"AccessiblePresence";
    return text;
}

std::wstring RVWUtils::getEnableAccessiblePresenceValue() {
    static const std::wstring text = L"enable";
    return text;
}

std::wstring RVWUtils::getDisableAccessiblePresenceValue() {
    static const std::wstring text = L"disable";
    return text;
}

namespace FileNames {

std::string OrvaniConfigUserXMLFileName() {
    static const std::string text = "orvani-config-user.xml";
    return text;
}

}  // namespace FileNames

namespace ConfigStoreNames {

std::string OrvaniConfigUserXMLStoreName() {
    static const std::string text = "OrvaniConfigUserXml";
    return text;
}

}  // namespace ConfigStoreNames

namespace TFTP {

std::wstring DefaultXmlFileName() {
    static const std::wstring text = L"orvani-config.xml";
    return text;
}

std::wstring GroupXmlFileKey() {
    static const std::wstring text = L"TFTPGroupXmlFileName";
    return text;
}

}  // namespace TFTP

namespace DontLog {

std::wstring AD_Password_Key() {
    static const std::wstring text = L"ConnectionPassword";
    return text;
}

// A constant, so output that uses it shows neither the content nor the length of a real password.
std::wstring Hidden_Password() {
    static const std::wstring text = L"*******";
    return text;
}

}  // namespace DontLog

namespace DirectoryServer {

// Separate from the text of the same name in PresenceServer: changing one leaves the other as it
// is.
std::wstring RIVANO() {
    static const std::wstring text = L"Rivano";
    return text;
}

std::wstring QRM() {
    static const std::wstring text = L"Qrm";
    return text;
}

std::wstring HVN() {
    static const std::wstring text = L"Hvn";
    return text;
}

DirectoryType Converter(std::wstring const& text) {
    // HvnDirectory is the default, so "Hvn" and every unrecognised text lead to it.
    return firstMatch(text, {{RIVANO(), RivanoDirectory}, {QRM(), QrmDirectory}}, HvnDirectory);
}

}  // namespace DirectoryServer

namespace ExcludeDMQDeviceNames {

std::vector<std::string> ConvertPrefixStringToVector(std::wstring const& prefixes) {
    std::vector<std::string> pieces;
    // The list is converted to narrow text before it is cut at the semicolons, so the pieces have
    // the encoding toString produces. How empty pieces are treated is up to split.
    split(toString(prefixes), pieces, ";");
    return pieces;
}

}  // namespace ExcludeDMQDeviceNames

namespace TelephonyConfigConstants {

// UnknownBehaviour is kept apart from Never, so a caller can tell an unrecognised setting from one
// that was deliberately turned off. The four texts are built during static initialisation, so call
// this only once that is done.
CTIWindowBehaviourEnum CTIWindowBehaviourConvert(std::wstring text) {
    return firstMatch(text,
                      {{kOnCalls, OnCalls}, {kOnVideo, OnVideo}, {kNotOnHold, NotOnHold}, {kNever, Never}},
                      UnknownBehaviour);
}

}  // namespace TelephonyConfigConstants

namespace UXModelConfig {

bool GetIsOneWindow() { return isOneWindow; }

void SetIsOneWindow(bool value) { isOneWindow = value; }

}  // namespace UXModelConfig

}  // namespace ConfigUtils
}  // namespace orvaniutils
