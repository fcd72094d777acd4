// The configuration texts the client's modules share, and the one agreed way of turning a
// configuration text into an enumeration. Nothing here reads or writes configuration.
//
// Every converter compares the whole text with the constant, ignoring the case of ASCII letters
// and trimming nothing: "TRUE " is not "TRUE". Texts are wide unless the function returns
// std::string.
#pragma once

#include <string>
#include <vector>

#include "orvaniutils/export.h"

namespace orvaniutils {
namespace ConfigUtils {

ORVANIUTILS_API std::wstring TRUEStr();   // "TRUE"
ORVANIUTILS_API std::wstring FALSEStr();  // "FALSE"
// True only for "TRUE"; "FALSE", an empty text and everything else give false.
ORVANIUTILS_API bool Converter(std::wstring const& text);

namespace OnPremSsoType {
enum OrvaniOnPremSsoType { Kerberos = 0, Certificate = 1, NoOnPremSso = 2 };
// "Kerberos", "Certificate", otherwise NoOnPremSso.
ORVANIUTILS_API OrvaniOnPremSsoType Converter(std::wstring const& text);
}  // namespace OnPremSsoType

namespace ProductMode {
enum OrvaniProductMode { UnknownMode = 0, DefaultMode = 1, PhoneMode = 2 };
// "Phone_Mode", "Default", otherwise UnknownMode.
ORVANIUTILS_API OrvaniProductMode Converter(std::wstring const& text);
// "Phone_Mode" for PhoneMode, "Default" for every other value.
ORVANIUTILS_API std::wstring toWideString(OrvaniProductMode mode);
}  // namespace ProductMode

namespace PresenceServer {
enum ServerType { RivanoServer = 0, KspServer = 1 };
ORVANIUTILS_API std::wstring RIVANO();  // "Rivano"
ORVANIUTILS_API std::wstring KSP();     // "KSP"
// KspServer for "KSP"; every other text, the empty one included, is RivanoServer.
ORVANIUTILS_API ServerType Converter(std::wstring const& text);
}  // namespace PresenceServer

namespace MediaPreference {
enum Media { Audio = 0, PreviewVideo = 1, Video = 2 };
ORVANIUTILS_API std::wstring audio();         // "AUDIO"
ORVANIUTILS_API std::wstring previewVideo();  // "PREVIEWVIDEO"
ORVANIUTILS_API std::wstring video();         // "VIDEO"
// "AUDIO", "PREVIEWVIDEO", otherwise Video.
ORVANIUTILS_API Media Converter(std::wstring const& text);
}  // namespace MediaPreference

// Contact-view settings.
class ORVANIUTILS_API RVWUtils {
public:
    RVWUtils() = delete;

    static std::wstring getShowPhotosKey();                   // "ShowContactPictures"
    static std::wstring getPhotosCompactView();               // "compactView"
    static std::wstring getPhotosFullView();                  // "fullView"
    static std::wstring getTrueValue();                       // "TRUE"
    static std::wstring getFalseValue();                      // "FALSE"
    static std::wstring getAccessiblePresenceKey();           // "AccessiblePresence"
    static std::wstring getEnableAccessiblePresenceValue();   // "enable"
    static std::wstring getDisableAccessiblePresenceValue();  // "disable"
};

namespace FileNames {
ORVANIUTILS_API std::string OrvaniConfigUserXMLFileName();  // "orvani-config-user.xml"
}  // namespace FileNames

namespace ConfigStoreNames {
ORVANIUTILS_API std::string OrvaniConfigUserXMLStoreName();  // "OrvaniConfigUserXml"
}  // namespace ConfigStoreNames

namespace TFTP {
ORVANIUTILS_API std::wstring DefaultXmlFileName();  // "orvani-config.xml"
ORVANIUTILS_API std::wstring GroupXmlFileKey();     // "TFTPGroupXmlFileName"
}  // namespace TFTP

// The setting whose value never reaches a log, and what is shown in its place.
namespace DontLog {
ORVANIUTILS_API std::wstring AD_Password_Key();  // "ConnectionPassword"
ORVANIUTILS_API std::wstring Hidden_Password();  // "*******"
}  // namespace DontLog

namespace DirectoryServer {
enum DirectoryType { RivanoDirectory = 0, QrmDirectory = 1, HvnDirectory = 2 };
ORVANIUTILS_API std::wstring RIVANO();  // "Rivano"
ORVANIUTILS_API std::wstring QRM();     // "Qrm"
ORVANIUTILS_API std::wstring HVN();     // "Hvn"
// "Rivano", "Qrm", otherwise HvnDirectory (an empty text included).
ORVANIUTILS_API DirectoryType Converter(std::wstring const& text);
}  // namespace DirectoryServer

namespace ExcludeDMQDeviceNames {
// The UTF-8 pieces between ";" characters: runs of ";" count as one, no piece is empty, blanks
// inside the pieces stay.
ORVANIUTILS_API std::vector<std::string> ConvertPrefixStringToVector(std::wstring const& prefixes);
}  // namespace ExcludeDMQDeviceNames

namespace TelephonyConfigConstants {
enum CTIWindowBehaviourEnum { UnknownBehaviour = 0, OnCalls = 1, OnVideo = 2, NotOnHold = 3, Never = 4 };
// "OnCalls", "OnVideo", "NotOnHold", "Never", otherwise UnknownBehaviour.
ORVANIUTILS_API CTIWindowBehaviourEnum CTIWindowBehaviourConvert(std::wstring text);
}  // namespace TelephonyConfigConstants

// Whether the client shows everything in one window. Nothing in the library reads it; a plain
// bool without a lock, false until set.
namespace UXModelConfig {
ORVANIUTILS_API bool GetIsOneWindow();
ORVANIUTILS_API void SetIsOneWindow(bool isOneWindow);
}  // namespace UXModelConfig

}  // namespace ConfigUtils
}  // namespace orvaniutils
