// The configuration texts and converters through the C interface.
#include "orvaniutils/c/configutils.h"

#include <string>
#include <vector>

#include "interface.h"
#include "orvaniutils/configutils.h"
#include "orvaniutils/textutils.h"

using namespace orvaniutils::c_interface;
namespace cfg = orvaniutils::ConfigUtils;

namespace {

// In the order of OuConfigText.
TextGetter const kTexts[] = {
    {nullptr, &cfg::TRUEStr},
    {nullptr, &cfg::FALSEStr},
    {nullptr, &cfg::PresenceServer::RIVANO},
    {nullptr, &cfg::PresenceServer::KSP},
    {nullptr, &cfg::MediaPreference::audio},
    {nullptr, &cfg::MediaPreference::previewVideo},
    {nullptr, &cfg::MediaPreference::video},
    {nullptr, &cfg::RVWUtils::getShowPhotosKey},
    {nullptr, &cfg::RVWUtils::getPhotosCompactView},
    {nullptr, &cfg::RVWUtils::getPhotosFullView},
    {nullptr, &cfg::RVWUtils::getTrueValue},
    {nullptr, &cfg::RVWUtils::getFalseValue},
    {nullptr, &cfg::RVWUtils::getAccessiblePresenceKey},
    {nullptr, &cfg::RVWUtils::getEnableAccessiblePresenceValue},
    {nullptr, &cfg::RVWUtils::getDisableAccessiblePresenceValue},
    {&cfg::FileNames::OrvaniConfigUserXMLFileName, nullptr},
    {&cfg::ConfigStoreNames::OrvaniConfigUserXMLStoreName, nullptr},
    {nullptr, &cfg::TFTP::DefaultXmlFileName},
    {nullptr, &cfg::TFTP::GroupXmlFileKey},
    {nullptr, &cfg::DontLog::AD_Password_Key},
    {nullptr, &cfg::DontLog::Hidden_Password},
    {nullptr, &cfg::DirectoryServer::RIVANO},
    {nullptr, &cfg::DirectoryServer::QRM},
    {nullptr, &cfg::DirectoryServer::HVN},
};
static_assert(sizeof kTexts / sizeof kTexts[0] == OU_CONFIG_TEXT_COUNT, "one row per OuConfigText");

TextGetter const& textGetter(OuConfigText text) {
    if (text < 0 || text >= OU_CONFIG_TEXT_COUNT) throw ArgumentError("no such configuration text");
    return kTexts[text];
}

template <class Char>
OuStatus* textOf(OuConfigText text, Char* buffer, std::size_t capacity, std::size_t* outLength) noexcept {
    return guarded([&] { return outTextOf(textGetter(text), buffer, capacity, outLength); });
}

int converted(OuConfigConverter converter, std::wstring const& text) {
    switch (converter) {
        case OU_CONVERT_TRUE_FALSE:
            return asInt(cfg::Converter(text));
        case OU_CONVERT_ON_PREM_SSO_TYPE:
            return cfg::OnPremSsoType::Converter(text);
        case OU_CONVERT_PRODUCT_MODE:
            return cfg::ProductMode::Converter(text);
        case OU_CONVERT_PRESENCE_SERVER:
            return cfg::PresenceServer::Converter(text);
        case OU_CONVERT_MEDIA_PREFERENCE:
            return cfg::MediaPreference::Converter(text);
        case OU_CONVERT_DIRECTORY_SERVER:
            return cfg::DirectoryServer::Converter(text);
        case OU_CONVERT_CTI_WINDOW_BEHAVIOUR:
            return cfg::TelephonyConfigConstants::CTIWindowBehaviourConvert(text);
        case OU_CONFIG_CONVERTER_COUNT:
            break;
    }
    throw ArgumentError("no such configuration converter");
}

}  // namespace

extern "C" {

OuStatus* OU_CALL ou_ConfigUtils_getText_u8(OuConfigText text, char* buffer, std::size_t capacity,
                                            std::size_t* outLength) {
    return textOf(text, buffer, capacity, outLength);
}

OuStatus* OU_CALL ou_ConfigUtils_getText_w(OuConfigText text, wchar_t* buffer, std::size_t capacity,
                                           std::size_t* outLength) {
    return textOf(text, buffer, capacity, outLength);
}

OuStatus* OU_CALL ou_ConfigUtils_convert_w(OuConfigConverter converter, wchar_t const* text,
                                           std::size_t length, int* value) {
    return parsed(text, length, value, [&](std::wstring const& t) { return converted(converter, t); });
}

OuStatus* OU_CALL ou_ConfigUtils_productModeText_w(int mode, wchar_t* buffer, std::size_t capacity,
                                                   std::size_t* outLength) {
    return guarded([&] {
        // A value outside the enumeration cannot be given to the C++ function; it answers every
        // value but PhoneMode alike.
        bool const known = mode >= cfg::ProductMode::UnknownMode && mode <= cfg::ProductMode::PhoneMode;
        auto const productMode =
            known ? static_cast<cfg::ProductMode::OrvaniProductMode>(mode) : cfg::ProductMode::UnknownMode;
        return outText(cfg::ProductMode::toWideString(productMode), buffer, capacity, outLength);
    });
}

OuStatus* OU_CALL ou_ConfigUtils_convertPrefixString_w(wchar_t const* prefixes, std::size_t length,
                                                       OuStringList** pieces) {
    return listed(pieces, [&](std::vector<std::string>& items) {
        items = cfg::ExcludeDMQDeviceNames::ConvertPrefixStringToVector(input(prefixes, length).get());
    });
}

OuStatus* OU_CALL ou_ConfigUtils_getIsOneWindow(int* result) {
    return guarded([&]() -> OuStatus* {
        outParameter(result) = asInt(cfg::UXModelConfig::GetIsOneWindow());
        return nullptr;
    });
}

OuStatus* OU_CALL ou_ConfigUtils_setIsOneWindow(int isOneWindow) {
    return guarded([&]() -> OuStatus* {
        cfg::UXModelConfig::SetIsOneWindow(isOneWindow != 0);
        return nullptr;
    });
}

}  // extern "C"
