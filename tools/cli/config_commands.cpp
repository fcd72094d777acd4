// Locale and configuration commands: what the library makes of a language identifier, and the
// migration of an old configuration store in a folder of the user's choice.
#include <windows.h>

#include <fstream>
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::toString;
using orvaniutils::toWideString;

tool::Run locale(CLI::App& command) {
    // The range is all that an unsigned short can hold, so the parser refuses 65536 instead of
    // cutting it down to 0. Both examples in the help are the same number: 0x0809 is 8 * 256 + 9 =
    // 2057.
    auto langId = tool::addNumber<unsigned short>(
        command, "langid", "the language identifier, decimal or 0x hexadecimal, for example 0x0809 or 2057",
        0, 0xFFFF);
    return [langId] {
        namespace SpellCheck = orvaniutils::SpellCheck;
        // Two functions named langIdToLocale are asked, this one and the one in SpellCheck. Their
        // answers go out under separate labels, "locale" and "windows locale", so that they can be
        // compared.
        std::string locale = toString(orvaniutils::langIdToLocale(*langId));
        std::string languageFile = toString(orvaniutils::getLanguageFileName(*langId, L"Strings"));
        std::string cloudFormatLocale = toString(orvaniutils::getCloudFormatLocale(*langId));
        std::string windowsLocale = toString(SpellCheck::langIdToLocale(*langId));
        std::string nativeName = toString(SpellCheck::langIdToNativeLanguageName(*langId));
        bool rightToLeft = SpellCheck::isRtlLanguage(*langId);
        // The labels are padded to twenty characters to line the values up.
        tool::print("locale              " + locale);
        tool::print("language file       " + languageFile);
        tool::print("cloud format locale " + cloudFormatLocale);
        tool::print("windows locale      " + windowsLocale);
        tool::print("native name         " + nativeName);
        tool::print(std::string("right to left       ") + (rightToLeft ? "yes" : "no"));
        // The fields keep their types for scripts: langId is a number and rightToLeft a boolean,
        // where the text answer says yes or no.
        tool::field("langId", *langId);
        tool::field("locale", locale);
        tool::field("languageFile", languageFile);
        tool::field("cloudFormatLocale", cloudFormatLocale);
        tool::field("windowsLocale", windowsLocale);
        tool::field("nativeName", nativeName);
        tool::field("rightToLeft", rightToLeft);
        return tool::kSuccess;
    };
}

// A line of the written store as it may be shown: the connection password masked.
std::string shownLine(std::string const& line) {
    static const std::string passwordKey = toString(orvaniutils::ConfigUtils::DontLog::AD_Password_Key());
    static const std::string mask = toString(orvaniutils::ConfigUtils::DontLog::Hidden_Password());
    // Only a line that begins with exactly this text, leading space included, is looked at
    // further; the rest are returned unchanged.
    static const std::string namePrefix = " <userConfig name=\"";
    if (!orvaniutils::startsWith(line, namePrefix)) return line;
    // The prefix ends with the opening quote, so the search finds the closing one. For the name
    // abc the prefix takes 19 characters, nameEnd is 22, and the name is the 3 characters between
    // them.
    size_t nameEnd = line.find('"', namePrefix.size());
    if (nameEnd == std::string::npos ||
        !orvaniutils::caseInsensitiveStringEquals(line.substr(namePrefix.size(), nameEnd - namePrefix.size()),
                                                  passwordKey))
        return line;
    // The stored value is never copied: the line is kept up to the end of the name, and the
    // closing quote, the mask and the end of the element are written anew.
    return line.substr(0, nameEnd) + "\" value=\"" + mask + "\"/>";
}

bool isFile(std::wstring const& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a file can be made in the folder: a probe that goes when closed.
bool canWriteIn(std::wstring const& folder) {
    orvaniutils::win::UniqueHandle probe(
        CreateFileW((folder + L"\\orvani-tool-write-probe.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return probe.isValid();
}

// Why the library migrated nothing; it answers only false, so the folder is looked at.
std::string whyNothingMigrated(std::wstring const& folder) {
    std::string shown = toString(folder);
    for (const wchar_t* current : {L"orvaniLocalConfig.xml", L"orvaniLocalConfig.dat"})
        if (isFile(folder + L"\\" + current))
            return "nothing to migrate: " + shown + " already holds the current store " + toString(current);
    if (!isFile(folder + L"\\userData.properties") && !isFile(folder + L"\\configData.properties"))
        return "nothing to migrate: " + shown +
               " holds neither userData.properties nor configData.properties";
    if (!canWriteIn(folder)) return "not migrated: the store could not be written in " + shown;
    return "nothing to migrate: the old store in " + shown +
           " holds no setting, or a file of it is larger than " +
           std::to_string(orvaniutils::LegacyLocalFileStoreConverter::kLargestLegacyFile / (1024 * 1024)) +
           " MiB (the log says which)";
}

// Migrates the old store of the folder, as the client does with its configuration folder.
tool::Run migrateConfig(CLI::App& command) {
    auto folderName = tool::addPath(command, "folder",
                                    "the folder that holds userData.properties or configData.properties");
    return [folderName] {
        wchar_t folder[MAX_PATH];
        DWORD length = GetFullPathNameW(folderName->c_str(), MAX_PATH, folder, nullptr);
        if (length == 0 || length >= MAX_PATH) {
            tool::printError("not a usable folder: " + toString(*folderName));
            return tool::kUsage;
        }
        DWORD attributes = GetFileAttributesW(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            tool::printError("no such folder: " + toString(folder));
            return tool::kFailure;
        }
        // The core-utility service takes its configuration folder from here.
        SetEnvironmentVariableW(L"ORVANI_CONFIG_DIR", folder);
        if (!orvaniutils::LegacyLocalFileStoreConverter::convertLegacyLocalFileStore()) {
            tool::printError(whyNothingMigrated(folder));
            return tool::kFailure;
        }
        std::wstring store = std::wstring(folder) + L"\\orvaniLocalConfig.xml";
        tool::print("migrated into " + toString(store));
        tool::field("store", toString(store));
        std::ifstream written(store.c_str(), std::ios::binary);
        std::string line;
        while (std::getline(written, line)) tool::print(shownLine(line));
        orvaniutils::secureEraseString(line);
        return tool::kSuccess;
    };
}

const tool::Registration registration({
    {"locale", "the locale texts of a Windows language identifier", locale},
    {"migrate-config", "migrate the old configuration store in a folder", migrateConfig},
});

}  // namespace
