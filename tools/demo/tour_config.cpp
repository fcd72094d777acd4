// The locale and configuration section of the tour: a language identifier's locale texts, a
// converter, and the one-time migration of an old configuration store in a temporary folder.
#include <windows.h>

#include <fstream>
#include <string>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"

namespace {

using demo::heading;
using demo::show;
using orvaniutils::toString;

// Prints how language identifiers map to locale names, then plays through a configuration
// migration on files it writes itself. The migration section builds a private temporary folder,
// points the library to it through an environment variable, converts twice and prints the
// resulting store, then removes the variable, the files and the folder. The steps share that
// folder and variable, so their order matters.
void writeText(std::wstring const& path, const char* text) {
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // converter reads it. Binary mode keeps each \n a single byte.
    std::ofstream(path.c_str(), std::ios::binary) << text;
}

void tourLocale() {
    heading("Locale");
    // The low ten bits give the language and the rest the region: 0x0809 is language 0x09,
    // English, with region 2; 0x0416 is Portuguese and 0x040D Hebrew, the right-to-left case.
    const unsigned short langIds[] = {0x0809, 0x0416, 0x040D};
    for (unsigned short langId : langIds) {
        std::string label = "language 0x" + orvaniutils::decimalToHexString(langId);
        show(label.c_str(),
             toString(orvaniutils::langIdToLocale(langId)) + ", cloud " +
                 toString(orvaniutils::getCloudFormatLocale(langId)) + ", Windows " +
                 toString(orvaniutils::SpellCheck::langIdToLocale(langId)) + ", " +
                 (orvaniutils::SpellCheck::isRtlLanguage(langId) ? "right to left" : "left to right"));
        if (langId == 0x0809)
            demo::note("every English language is en-US to the client; the cloud tells the regions apart");
        if (langId == 0x0416)
            demo::note("the cloud's locale of Portuguese and Chinese is a suffix like _PT-BR");
    }
    show("getLanguageFileName(0x0407, Strings)",
         toString(orvaniutils::getLanguageFileName(0x0407, L"Strings")));
    namespace ConfigUtils = orvaniutils::ConfigUtils;
    show("MediaPreference of \"previewvideo\"",
         std::to_string(ConfigUtils::MediaPreference::Converter(L"previewvideo")) + " (preview video)");
}

void tourConfigMigration() {
    heading("Configuration migration");
    wchar_t temporary[MAX_PATH];
    GetTempPathW(MAX_PATH, temporary);
    // GetTempPathW ends its path with a backslash, so the name follows directly. The process id
    // keeps instances running at the same time apart.
    std::wstring folder =
        std::wstring(temporary) + L"orvani-demo-config-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    // Both files define ServerAddress, with different values and in different layouts: name and
    // value here, name, type and value in the next. The printed store shows which one was taken.
    writeText(folder + L"\\userData.properties", "# an older release\nServerAddress : cucm.example.test\n");
    writeText(folder + L"\\configData.properties",
              "PresenceServer : string : KSP\nServerAddress : string : cucm2\n");
    SetEnvironmentVariableW(L"ORVANI_CONFIG_DIR", folder.c_str());
    bool migrated = orvaniutils::LegacyLocalFileStoreConverter::convertLegacyLocalFileStore();
    show("migrated", demo::yesNo(migrated));
    std::ifstream store((folder + L"\\orvaniLocalConfig.xml").c_str());
    for (std::string line; std::getline(store, line);) show("", line);
    // Closed before the second run and the deletion below, as Windows may refuse to delete a file
    // that is still open.
    store.close();
    // Runs with the first run's files still in the folder, so the clean-up must stay after it.
    show("a second run migrates",
         demo::yesNo(orvaniutils::LegacyLocalFileStoreConverter::convertLegacyLocalFileStore()));
    // A null value removes the variable, so later sections no longer see the temporary folder.
    SetEnvironmentVariableW(L"ORVANI_CONFIG_DIR", nullptr);
    for (const wchar_t* name : {L"userData.properties", L"configData.properties", L"orvaniLocalConfig.xml"})
        DeleteFileW((folder + L"\\" + name).c_str());
    // RemoveDirectoryW removes empty folders only, hence the files go first.
    RemoveDirectoryW(folder.c_str());
}

const demo::TourRegistration registration({{85, tourLocale}, {86, tourConfigMigration}});

}  // namespace
