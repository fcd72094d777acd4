/* The configuration texts and converters (orvaniutils/configutils.h, ConfigUtils) through the
 * C interface; the conventions are those of orvaniutils/c/base.h. */
#ifndef ORVANIUTILS_C_CONFIGUTILS_H
#define ORVANIUTILS_C_CONFIGUTILS_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

/* One value per text getter of ConfigUtils, named after it. */
typedef enum OuConfigText OU_ENUM_INT {
    OU_CONFIG_TRUE = 0,                        /* TRUEStr */
    OU_CONFIG_FALSE,                           /* FALSEStr */
    OU_CONFIG_PRESENCE_SERVER_RIVANO,          /* PresenceServer::RIVANO */
    OU_CONFIG_PRESENCE_SERVER_KSP,             /* PresenceServer::KSP */
    OU_CONFIG_MEDIA_AUDIO,                     /* MediaPreference::audio */
    OU_CONFIG_MEDIA_PREVIEW_VIDEO,             /* MediaPreference::previewVideo */
    OU_CONFIG_MEDIA_VIDEO,                     /* MediaPreference::video */
    OU_CONFIG_RVW_SHOW_PHOTOS_KEY,             /* RVWUtils::getShowPhotosKey */
    OU_CONFIG_RVW_PHOTOS_COMPACT_VIEW,         /* RVWUtils::getPhotosCompactView */
    OU_CONFIG_RVW_PHOTOS_FULL_VIEW,            /* RVWUtils::getPhotosFullView */
    OU_CONFIG_RVW_TRUE_VALUE,                  /* RVWUtils::getTrueValue */
    OU_CONFIG_RVW_FALSE_VALUE,                 /* RVWUtils::getFalseValue */
    OU_CONFIG_RVW_ACCESSIBLE_PRESENCE_KEY,     /* RVWUtils::getAccessiblePresenceKey */
    OU_CONFIG_RVW_ENABLE_ACCESSIBLE_PRESENCE,  /* RVWUtils::getEnableAccessiblePresenceValue */
    OU_CONFIG_RVW_DISABLE_ACCESSIBLE_PRESENCE, /* RVWUtils::getDisableAccessiblePresenceValue */
    OU_CONFIG_USER_XML_FILE_NAME,              /* FileNames::OrvaniConfigUserXMLFileName */
    OU_CONFIG_USER_XML_STORE_NAME,             /* ConfigStoreNames::OrvaniConfigUserXMLStoreName */
    OU_CONFIG_TFTP_DEFAULT_XML_FILE_NAME,      /* TFTP::DefaultXmlFileName */
    OU_CONFIG_TFTP_GROUP_XML_FILE_KEY,         /* TFTP::GroupXmlFileKey */
    OU_CONFIG_DONT_LOG_PASSWORD_KEY,           /* DontLog::AD_Password_Key */
    OU_CONFIG_DONT_LOG_HIDDEN_PASSWORD,        /* DontLog::Hidden_Password */
    OU_CONFIG_DIRECTORY_SERVER_RIVANO,         /* DirectoryServer::RIVANO */
    OU_CONFIG_DIRECTORY_SERVER_QRM,            /* DirectoryServer::QRM */
    OU_CONFIG_DIRECTORY_SERVER_HVN,            /* DirectoryServer::HVN */
    OU_CONFIG_TEXT_COUNT
} OuConfigText;

/* The text in either width (the getter's own width, the other converted). A value outside the
 * enumeration is an OU_INVALID_ARGUMENT. */
OU_API OuStatus* OU_CALL ou_ConfigUtils_getText_u8(OuConfigText text, char* buffer, size_t capacity,
                                                   size_t* outLength);
OU_API OuStatus* OU_CALL ou_ConfigUtils_getText_w(OuConfigText text, wchar_t* buffer, size_t capacity,
                                                  size_t* outLength);

/* One value per converter of ConfigUtils; each gives the value of its C++ enumeration (true 1
 * and false 0 for the first), whose values the constants below repeat. */
typedef enum OuConfigConverter OU_ENUM_INT {
    OU_CONVERT_TRUE_FALSE = 0,       /* Converter */
    OU_CONVERT_ON_PREM_SSO_TYPE,     /* OnPremSsoType::Converter */
    OU_CONVERT_PRODUCT_MODE,         /* ProductMode::Converter */
    OU_CONVERT_PRESENCE_SERVER,      /* PresenceServer::Converter */
    OU_CONVERT_MEDIA_PREFERENCE,     /* MediaPreference::Converter */
    OU_CONVERT_DIRECTORY_SERVER,     /* DirectoryServer::Converter */
    OU_CONVERT_CTI_WINDOW_BEHAVIOUR, /* TelephonyConfigConstants::CTIWindowBehaviourConvert */
    OU_CONFIG_CONVERTER_COUNT
} OuConfigConverter;

enum { OU_SSO_KERBEROS = 0, OU_SSO_CERTIFICATE = 1, OU_SSO_NONE = 2 };
enum { OU_PRODUCT_MODE_UNKNOWN = 0, OU_PRODUCT_MODE_DEFAULT = 1, OU_PRODUCT_MODE_PHONE = 2 };
enum { OU_PRESENCE_SERVER_RIVANO = 0, OU_PRESENCE_SERVER_KSP = 1 };
enum { OU_MEDIA_AUDIO = 0, OU_MEDIA_PREVIEW_VIDEO = 1, OU_MEDIA_VIDEO = 2 };
enum { OU_DIRECTORY_RIVANO = 0, OU_DIRECTORY_QRM = 1, OU_DIRECTORY_HVN = 2 };
enum {
    OU_CTI_UNKNOWN = 0,
    OU_CTI_ON_CALLS = 1,
    OU_CTI_ON_VIDEO = 2,
    OU_CTI_NOT_ON_HOLD = 3,
    OU_CTI_NEVER = 4
};

OU_API OuStatus* OU_CALL ou_ConfigUtils_convert_w(OuConfigConverter converter, wchar_t const* text,
                                                  size_t length, int* value);
/* ProductMode::toWideString: "Phone_Mode" for OU_PRODUCT_MODE_PHONE, "Default" for any other. */
OU_API OuStatus* OU_CALL ou_ConfigUtils_productModeText_w(int mode, wchar_t* buffer, size_t capacity,
                                                          size_t* outLength);
/* ExcludeDMQDeviceNames::ConvertPrefixStringToVector: a new list of the UTF-8 pieces. */
OU_API OuStatus* OU_CALL ou_ConfigUtils_convertPrefixString_w(wchar_t const* prefixes, size_t length,
                                                              OuStringList** pieces);
OU_API OuStatus* OU_CALL ou_ConfigUtils_getIsOneWindow(int* result);
OU_API OuStatus* OU_CALL ou_ConfigUtils_setIsOneWindow(int isOneWindow);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_CONFIGUTILS_H */
