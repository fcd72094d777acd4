// File commands: the client's folder layout, and how the client treats a file name.
#include <exception>
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::FileUtils;
using orvaniutils::toString;

struct Folder {
    const char* name;
    std::string (*get)();
};

const Folder kFolders[] = {
    {"roaming base", FileUtils::getRoamingBaseDirectory},
    {"local base", FileUtils::getLocalAppBaseDirectory},
    {"config", FileUtils::getConfigDirectory},
    {"credentials", FileUtils::getCredentialsDirectory},
    {"custom emoticons", FileUtils::getCustomEmoticonsDirectory},
    {"logs", FileUtils::getLogDirectory},
    {"certificates", FileUtils::getCertificatesDirectory},
    {"diagnostics", FileUtils::getDiagnosticsDirectory},
    {"telemetry", FileUtils::getTelemetryDirectory},
    {"browser cache", FileUtils::getEdgeCacheDirectory},
    {"contacts", FileUtils::getContactsDirectory},
    {"photos", FileUtils::getPhotosDirectory},
    {"upgrade", FileUtils::getUpgradeDirectory},
    {"avatars", FileUtils::getAvatarDirectory},
    {"dictionaries", FileUtils::getSpellCheckDictionaryDirectory},
    {"custom dictionaries", FileUtils::getSpellCheckCustomDictionaryDirectory},
    {"user dictionaries", FileUtils::getSpellCheckUserDictionaryDirectory},
    {"documents", FileUtils::getUserDocumentsDir},
};

int folders(tool::Arguments const& arguments) {
    if (!arguments.empty()) {
        tool::printError("expected no arguments");
        return tool::kUsage;
    }
    try {
        for (Folder const& folder : kFolders) tool::print(std::string(folder.name) + ": " + folder.get());
        tool::print("shared files: " + FileUtils::getMyOrvaniFilesDirectory("", ""));
        tool::print("installation: " + toString(FileUtils::getInstallationDirectory()));
        tool::print("temporary: " + toString(FileUtils::getUserTempDirectory()));
    } catch (std::exception const& error) {
        tool::printError(error.what());
        return tool::kFailure;
    }
    return tool::kSuccess;
}

int classify(tool::Arguments const& arguments) {
    if (arguments.empty()) {
        tool::printError("expected one or more file names");
        return tool::kUsage;
    }
    for (std::wstring const& wide : arguments) {
        std::string name = toString(wide);
        tool::print(name + ": type=" + FileUtils::getFileTypeName(name) +
                    " mime=" + orvaniutils::MimeUtils::getMimeType(name) +
                    " image=" + (orvaniutils::MimeUtils::isImage(name) ? "yes" : "no") +
                    " open=" + (orvaniutils::MimeUtils::shouldOpen(name) ? "yes" : "no"));
    }
    return tool::kSuccess;
}

int history(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected exactly one name");
        return tool::kUsage;
    }
    try {
        tool::print(FileUtils::getHistoryFileName(toString(arguments[0])));
    } catch (std::exception const& error) {
        tool::printError(error.what());
        return tool::kFailure;
    }
    return tool::kSuccess;
}

const tool::Registration registration({
    {"folders", "", "the client's folder layout", folders},
    {"classify", "<name>...", "file type, MIME type, image and open policy of file names", classify},
    {"history-file", "<name>", "the history file of a conversation name", history},
});

}  // namespace
