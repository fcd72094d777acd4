// Locale and configuration commands: what the library makes of a language identifier, and the
// migration of an old configuration store in a folder of the user's choice.
#include <windows.h>

#include <fstream>
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::toString;

int locale(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected one language identifier, for example 0x0809 or 2057");
        return tool::kUsage;
    }
    unsigned long value = orvaniutils::toUnsignedLong(arguments[0]);
    if (value > 0xFFFF) {
        tool::printError("a language identifier has 16 bits");
        return tool::kUsage;
    }
    auto langId = static_cast<unsigned short>(value);
    namespace SpellCheck = orvaniutils::SpellCheck;
    tool::print("locale              " + toString(orvaniutils::langIdToLocale(langId)));
    tool::print("language file       " + toString(orvaniutils::getLanguageFileName(langId, L"Strings")));
    tool::print("cloud format locale " + toString(orvaniutils::getCloudFormatLocale(langId)));
    tool::print("windows locale      " + toString(SpellCheck::langIdToLocale(langId)));
    tool::print("native name         " + toString(SpellCheck::langIdToNativeLanguageName(langId)));
    tool::print(std::string("right to left       ") + (SpellCheck::isRtlLanguage(langId) ? "yes" : "no"));
    return tool::kSuccess;
}

// A line of the written store as it may be shown: the connection password masked.
std::string shownLine(std::string const& line) {
    static const std::string passwordKey = toString(orvaniutils::ConfigUtils::DontLog::AD_Password_Key());
    static const std::string mask = toString(orvaniutils::ConfigUtils::DontLog::Hidden_Password());
    static const std::string namePrefix = " <userConfig name=\"";
    if (!orvaniutils::startsWith(line, namePrefix)) return line;
    size_t nameEnd = line.find('"', namePrefix.size());
    if (nameEnd == std::string::npos ||
        !orvaniutils::caseInsensitiveStringEquals(line.substr(namePrefix.size(), nameEnd - namePrefix.size()),
                                                  passwordKey))
        return line;
    return line.substr(0, nameEnd) + "\" value=\"" + mask + "\"/>";
}

// Migrates the old store of the folder, as the client does with its configuration folder.
int migrateConfig(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected the folder that holds userData.properties or configData.properties");
        return tool::kUsage;
    }
    wchar_t folder[MAX_PATH];
    DWORD length = GetFullPathNameW(arguments[0].c_str(), MAX_PATH, folder, nullptr);
    if (length == 0 || length >= MAX_PATH) {
        tool::printError("not a usable folder: " + toString(arguments[0]));
        return tool::kUsage;
    }
    // The core-utility service takes its configuration folder from here.
    SetEnvironmentVariableW(L"ORVANI_CONFIG_DIR", folder);
    if (!orvaniutils::LegacyLocalFileStoreConverter::convertLegacyLocalFileStore()) {
        tool::printError(
            "nothing migrated: a current store exists, no old setting was found, or the store "
            "could not be written");
        return tool::kFailure;
    }
    std::wstring store = std::wstring(folder) + L"\\orvaniLocalConfig.xml";
    tool::print("migrated into " + toString(store));
    std::ifstream written(store.c_str(), std::ios::binary);
    std::string line;
    while (std::getline(written, line)) tool::print(shownLine(line));
    orvaniutils::secureEraseString(line);
    return tool::kSuccess;
}

const tool::Registration registration({
    {"locale", "<langid>", "the locale texts of a Windows language identifier", locale},
    {"migrate-config", "<folder>", "migrate the old configuration store in a folder", migrateConfig},
});

}  // namespace
