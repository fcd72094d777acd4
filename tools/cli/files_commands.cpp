// File commands: the client's folder layout, and how the client treats a file name.
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::FileUtils;
using orvaniutils::toString;

// The getter is a plain function pointer, so only functions without arguments that return UTF-8
// text fit in the table. Folders that need arguments or come as wide text are shown one by one in
// the command.
struct Folder {
    const char* name;
    const char* fieldName;
    std::string (*get)();
};

// The rows are printed in this order. Each field name must be unique, because a second field of
// the same name would overwrite the first in the JSON answer.
const Folder kFolders[] = {
    {"roaming base", "roamingBase", FileUtils::getRoamingBaseDirectory},
    {"local base", "localBase", FileUtils::getLocalAppBaseDirectory},
    {"config", "config", FileUtils::getConfigDirectory},
    {"credentials", "credentials", FileUtils::getCredentialsDirectory},
    {"custom emoticons", "customEmoticons", FileUtils::getCustomEmoticonsDirectory},
    {"logs", "logs", FileUtils::getLogDirectory},
    {"certificates", "certificates", FileUtils::getCertificatesDirectory},
    {"diagnostics", "diagnostics", FileUtils::getDiagnosticsDirectory},
    {"telemetry", "telemetry", FileUtils::getTelemetryDirectory},
    {"browser cache", "browserCache", FileUtils::getEdgeCacheDirectory},
    {"contacts", "contacts", FileUtils::getContactsDirectory},
    {"photos", "photos", FileUtils::getPhotosDirectory},
    {"upgrade", "upgrade", FileUtils::getUpgradeDirectory},
    {"avatars", "avatars", FileUtils::getAvatarDirectory},
    {"dictionaries", "dictionaries", FileUtils::getSpellCheckDictionaryDirectory},
    {"custom dictionaries", "customDictionaries", FileUtils::getSpellCheckCustomDictionaryDirectory},
    {"user dictionaries", "userDictionaries", FileUtils::getSpellCheckUserDictionaryDirectory},
    {"documents", "documents", FileUtils::getUserDocumentsDir},
};

// What the library throws (a folder it cannot make) fails the command.
tool::Run folders(CLI::App&) {
    return [] {
        auto show = [](const char* name, const char* fieldName, std::string const& path) {
            tool::print(std::string(name) + ": " + path);
            tool::field(fieldName, path);
        };
        // Each getter runs just before its line is printed. If one throws, the folders before it
        // have already been given, and the tool adds the error and exits with 1.
        for (Folder const& folder : kFolders) show(folder.name, folder.fieldName, folder.get());
        // This getter takes two arguments and so cannot be a row of the table.
        show("shared files", "sharedFiles", FileUtils::getMyOrvaniFilesDirectory("", ""));
        // The last two getters return wide text, which has to be converted before it is shown.
        show("installation", "installation", toString(FileUtils::getInstallationDirectory()));
        show("temporary", "temporary", toString(FileUtils::getUserTempDirectory()));
        return tool::kSuccess;
    };
}

tool::Run classify(CLI::App& command) {
    // The option is bound to the vector itself, which must therefore outlive this function; the
    // returned function shares ownership of it. addText would not do here, since it takes a single
    // word and this command accepts one or more.
    auto names = std::make_shared<std::vector<std::string>>();
    command.add_option("names", *names, "the file names")->required();
    return [names] {
        // An array keeps the order of the names and keeps a name that is given twice.
        tool::Json files = tool::Json::array();
        for (std::string const& name : *names) {
            // Only the name is handed over, and this command opens no file itself, so the name
            // need not belong to an existing one.
            std::string type = FileUtils::getFileTypeName(name);
            std::string mime = orvaniutils::MimeUtils::getMimeType(name);
            bool image = orvaniutils::MimeUtils::isImage(name);
            bool open = orvaniutils::MimeUtils::shouldOpen(name);
            tool::print(name + ": type=" + type + " mime=" + mime + " image=" + (image ? "yes" : "no") +
                        " open=" + (open ? "yes" : "no"));
            // Each inner pair starts with a string, so the JSON library makes an object of the
            // five pairs and not an array of arrays.
            files.push_back(
                {{"name", name}, {"type", type}, {"mime", mime}, {"image", image}, {"open", open}});
        }
        tool::field("files", files);
        return tool::kSuccess;
    };
}

// The name is passed on as typed, and the resulting file goes out both as a line and as a field.
tool::Run history(CLI::App& command) {
    auto name = tool::addText(command, "name", "the conversation's name");
    return [name] {
        std::string file = FileUtils::getHistoryFileName(*name);
        tool::printField("file", file);
        return tool::kSuccess;
    };
}

// The registry sorts by name, so the help lists classify before folders whatever the order here.
const tool::Registration registration({
    {"folders", "the client's folder layout", folders},
    {"classify", "file type, MIME type, image and open policy of file names", classify},
    {"history-file", "the history file of a conversation name", history},
});

}  // namespace
