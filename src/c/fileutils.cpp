// MIME types, file types, path pieces and the client's folders through the C interface.
#include "orvaniutils/c/fileutils.h"

#include <string>
#include <vector>

#include "interface.h"
#include "orvaniutils/fileutils.h"
#include "orvaniutils/mimeutils.h"
#include "orvaniutils/textutils.h"

using namespace orvaniutils::c_interface;
namespace ou = orvaniutils;
using ou::FileUtils;

namespace {

// In the order of OuClientFolder.
TextGetter const kFolders[] = {
    {&FileUtils::getUserRoamingDir, nullptr},
    {&FileUtils::getUserLocalAppDir, nullptr},
    {&FileUtils::getUserDocumentsDir, nullptr},
    {&FileUtils::getAllUsersProfileDir, nullptr},
    {nullptr, &FileUtils::getDektopPath},
    {nullptr, &FileUtils::getUserTempDirectory},
    {nullptr, &FileUtils::getApplicationRunningDirectory},
    {nullptr, &FileUtils::getInstallationDirectory},
    {&FileUtils::getRoamingBaseDirectory, nullptr},
    {&FileUtils::getLocalAppBaseDirectory, nullptr},
    {&FileUtils::getConfigDirectory, nullptr},
    {&FileUtils::getUserDataConfigDirectory, nullptr},
    {&FileUtils::getCredentialsDirectory, nullptr},
    {&FileUtils::getCustomEmoticonsDirectory, nullptr},
    {&FileUtils::getLogDirectory, nullptr},
    {&FileUtils::getCertificatesDirectory, nullptr},
    {&FileUtils::getDiagnosticsDirectory, nullptr},
    {&FileUtils::getTelemetryDirectory, nullptr},
    {&FileUtils::getEdgeCacheDirectory, nullptr},
    {&FileUtils::getContactsDirectory, nullptr},
    {&FileUtils::getPhotosDirectory, nullptr},
    {&FileUtils::getUpgradeDirectory, nullptr},
    {&FileUtils::getAvatarDirectoryName, nullptr},
    {&FileUtils::getAvatarDirectory, nullptr},
    {&FileUtils::getSpellCheckDictionaryDirectory, nullptr},
    {&FileUtils::getSpellCheckCustomDictionaryDirectory, nullptr},
    {&FileUtils::getSpellCheckUserDictionaryDirectory, nullptr},
};
static_assert(sizeof kFolders / sizeof kFolders[0] == OU_FOLDER_COUNT, "one row per OuClientFolder");

TextGetter const& folderGetter(OuClientFolder folder) {
    if (folder < 0 || folder >= OU_FOLDER_COUNT) throw ArgumentError("no such folder");
    return kFolders[folder];
}

template <class Char>
OuStatus* clientFolder(OuClientFolder folder, Char* buffer, std::size_t capacity,
                       std::size_t* outLength) noexcept {
    return guarded([&] { return outTextOf(folderGetter(folder), buffer, capacity, outLength); });
}

template <class Function>
OuStatus* withLocation(char const* location, std::size_t locationLength, char const* fallback,
                       std::size_t fallbackLength, char* buffer, std::size_t capacity, std::size_t* outLength,
                       Function&& function) noexcept {
    return guarded([&] {
        return outText(function(input(location, locationLength).get(), input(fallback, fallbackLength).get()),
                       buffer, capacity, outLength);
    });
}

// The avatar sizes with their identifiers' getters.
struct AvatarRow {
    FileUtils::AvatarImageSize size;
    std::string (*identifier)();
};

AvatarRow const kAvatars[] = {
    {FileUtils::AvatarSmall32, &FileUtils::getSmallAvatar32Identifier},
    {FileUtils::AvatarMedium64, &FileUtils::getMediumAvatar64Identifier},
    {FileUtils::AvatarMedium100, &FileUtils::getMediumAvatar100Identifier},
    {FileUtils::AvatarLarge128, &FileUtils::getLargeAvatar128Identifier},
};

AvatarRow const& avatarRow(unsigned int size) {
    for (AvatarRow const& row : kAvatars)
        if (static_cast<unsigned int>(row.size) == size) return row;
    throw ArgumentError("no such avatar size");
}

FileUtils::AvatarImageSize avatarSize(unsigned int size) { return avatarRow(size).size; }

template <class Char, class Rename>
OuStatus* renamed(Char const* from, std::size_t fromLength, Char const* to, std::size_t toLength, int* result,
                  Rename&& rename) noexcept {
    return guarded([&]() -> OuStatus* {
        int& answer = outParameter(result);
        answer = rename(input(from, fromLength).get(), input(to, toLength).get());
        return nullptr;
    });
}

template <class Setter>
OuStatus* calledWith(char const* text, std::size_t length, Setter&& setter) noexcept {
    return guarded([&]() -> OuStatus* {
        setter(inText(text, length));
        return nullptr;
    });
}

template <class Getter>
OuStatus* got(char* buffer, std::size_t capacity, std::size_t* outLength, Getter&& getter) noexcept {
    return guarded([&] { return outText(getter(), buffer, capacity, outLength); });
}

}  // namespace

extern "C" {

OU_TEXT_TO_TEXT(ou_getMimeType_u8, char, ou::MimeUtils::getMimeType(t))
OU_TEXT_TO_ANSWER(ou_isImage_u8, char, ou::MimeUtils::isImage(t))
OU_TEXT_TO_ANSWER(ou_shouldOpen_u8, char, ou::MimeUtils::shouldOpen(t))

OuStatus* OU_CALL ou_getFileType_u8(char const* path, std::size_t length, OuFileType* fileType) {
    return parsed(path, length, fileType,
                  [](std::string const& t) { return static_cast<OuFileType>(FileUtils::getFileType(t)); });
}

OuStatus* OU_CALL ou_getFileTypeName_u8(char const* path, std::size_t length, char const** name) {
    return parsed(path, length, name, [](std::string const& t) { return FileUtils::getFileTypeName(t); });
}

OU_TEXT_TO_ANSWER(ou_isImageFileType_u8, char, FileUtils::isImageFileType(t))
OU_TEXT_TO_ANSWER(ou_fileExists_u8, char, FileUtils::fileExists(t))
OU_TEXT_TO_ANSWER(ou_directoryExists_u8, char, FileUtils::directoryExists(t))
OU_TEXT_TO_ANSWER(ou_checkFileReadPermissions_u8, char, FileUtils::checkFileReadPermissions(t))

OuStatus* OU_CALL ou_fileSize_u8(char const* path, std::size_t length, int* size) {
    return parsed(path, length, size, [](std::string const& t) { return FileUtils::fileSize(t); });
}

OuStatus* OU_CALL ou_createDirectory_u8(char const* path, std::size_t length) {
    return calledWith(path, length, &FileUtils::createDirectory);
}

OuStatus* OU_CALL ou_createParentDirectory_u8(char const* path, std::size_t length) {
    return calledWith(path, length, &FileUtils::createParentDirectory);
}

OuStatus* OU_CALL ou_createMyOrvaniFilesDirectory_u8(char const* location, std::size_t length) {
    return calledWith(location, length, &FileUtils::createMyOrvaniFilesDirectory);
}

OuStatus* OU_CALL ou_createMyOrvaniChatsDirectory_u8(char const* location, std::size_t length) {
    return calledWith(location, length, &FileUtils::createMyOrvaniChatsDirectory);
}

OuStatus* OU_CALL ou_renameFile_u8(char const* from, std::size_t fromLength, char const* to,
                                   std::size_t toLength, int* result) {
    return renamed(from, fromLength, to, toLength, result, &FileUtils::renameFile);
}

OuStatus* OU_CALL ou_wrenameFile_w(wchar_t const* from, std::size_t fromLength, wchar_t const* to,
                                   std::size_t toLength, int* result) {
    return renamed(from, fromLength, to, toLength, result, &FileUtils::wrenameFile);
}

OuStatus* OU_CALL ou_removeFile_u8(char const* path, std::size_t length) {
    return calledWith(path, length, &FileUtils::removeFile);
}

OuStatus* OU_CALL ou_copyFile_u8(char const* from, std::size_t fromLength, char const* to,
                                 std::size_t toLength, int failIfExists, int* copied) {
    return renamed(from, fromLength, to, toLength, copied,
                   [&](std::string const& source, std::string const& target) {
                       return asInt(FileUtils::copyFile(source, target, failIfExists != 0));
                   });
}

OuStatus* OU_CALL ou_findMatchingFile_w(wchar_t const* pattern, std::size_t length, int* found,
                                        wchar_t* buffer, std::size_t capacity, std::size_t* outLength) {
    return guarded([&] {
        int& answer = outParameter(found);
        std::wstring name;
        answer = asInt(FileUtils::findMatchingFile(input(pattern, length).get(), name));
        return outTextIf(answer != 0, name, buffer, capacity, outLength);
    });
}

OuStatus* OU_CALL ou_getFilesFromDirectory_w(wchar_t const* pattern, std::size_t patternLength,
                                             wchar_t const* namePart, std::size_t namePartLength,
                                             OuWideStringList** files) {
    return listed(files, [&](std::vector<std::wstring>& items) {
        FileUtils::getFilesFromDirectory(input(pattern, patternLength).get(),
                                         input(namePart, namePartLength).get(), items);
    });
}

OuStatus* OU_CALL ou_getSubDirectories_w(wchar_t const* folder, std::size_t length, int recursive,
                                         OuWideStringList** folders) {
    return listed(folders, [&](std::vector<std::wstring>& items) {
        FileUtils::getSubDirectories(input(folder, length).get(), recursive != 0, items);
    });
}

OU_TEXT_TO_TEXT(ou_getAbsolutePath_w, wchar_t, FileUtils::getAbsolutePath(t))

OuStatus* OU_CALL ou_getDummyHtml_w(wchar_t* buffer, std::size_t capacity, std::size_t* outLength) {
    return guarded([&] { return outText(FileUtils::getDummyHtml(), buffer, capacity, outLength); });
}

OuStatus* OU_CALL ou_getDpiAppropriateAvatarSize(unsigned int dpi, unsigned int size, unsigned int* edge) {
    return guarded([&]() -> OuStatus* {
        unsigned int& target = outParameter(edge);
        target = FileUtils::getDpiAppropriateAvatarSize(dpi, avatarSize(size));
        return nullptr;
    });
}

OuStatus* OU_CALL ou_getDpiAppropriateAvatarIdentifier_u8(unsigned int dpi, unsigned int size, char* buffer,
                                                          std::size_t capacity, std::size_t* outLength) {
    return guarded([&] {
        return outText(FileUtils::getDpiAppropriateAvatarIdentifier(dpi, avatarSize(size)), buffer, capacity,
                       outLength);
    });
}

OuStatus* OU_CALL ou_getImageSizeFromRepresentation_u8(char const* representation, std::size_t length,
                                                       unsigned int* edge) {
    return parsed(representation, length, edge,
                  [](std::string const& t) { return FileUtils::getImageSizeFromRepresentation(t); });
}

OuStatus* OU_CALL ou_getAvatarIdentifier_u8(unsigned int size, char* buffer, std::size_t capacity,
                                            std::size_t* outLength) {
    return guarded([&] { return outText(avatarRow(size).identifier(), buffer, capacity, outLength); });
}

OU_TEXT_TO_TEXT(ou_getFileExtension_u8, char, FileUtils::getFileExtension(t))
OU_TEXT_TO_TEXT(ou_getFileExtension_w, wchar_t, FileUtils::getFileExtension(t))
OU_TEXT_TO_TEXT(ou_getFileName_u8, char, FileUtils::getFileName(t))
OU_TEXT_TO_TEXT(ou_getFileName_w, wchar_t, FileUtils::getFileName(t))
OU_TEXT_TO_TEXT(ou_getParentDirectory_u8, char, FileUtils::getParentDirectory(t))
OU_TEXT_TO_TEXT(ou_getParentDirectory_w, wchar_t, FileUtils::getParentDirectory(t))
OU_TEXT_TO_TEXT(ou_getDestinationFolderNameW, wchar_t, FileUtils::getDestinationFolderNameW(t))
OU_TEXT_TO_TEXT(ou_getFileUrl_u8, char, FileUtils::getFileUrl(t))
OU_TEXT_TO_TEXT(ou_escapeFileName_u8, char, FileUtils::escapeFileName(t))

OuStatus* OU_CALL ou_getClientFolder_u8(OuClientFolder folder, char* buffer, std::size_t capacity,
                                        std::size_t* outLength) {
    return clientFolder(folder, buffer, capacity, outLength);
}

OuStatus* OU_CALL ou_getClientFolder_w(OuClientFolder folder, wchar_t* buffer, std::size_t capacity,
                                       std::size_t* outLength) {
    return clientFolder(folder, buffer, capacity, outLength);
}

OuStatus* OU_CALL ou_getAppIdentifier_u8(char* buffer, std::size_t capacity, std::size_t* outLength) {
    return got(buffer, capacity, outLength, &FileUtils::getAppIdentifier);
}

OuStatus* OU_CALL ou_setAppIdentifier_u8(char const* identifier, std::size_t length) {
    return calledWith(identifier, length, &FileUtils::setAppIdentifier);
}

OuStatus* OU_CALL ou_getCompanyName_u8(char* buffer, std::size_t capacity, std::size_t* outLength) {
    return got(buffer, capacity, outLength, &FileUtils::getCompanyName);
}

OuStatus* OU_CALL ou_setCompanyName_u8(char const* company, std::size_t length) {
    return calledWith(company, length, &FileUtils::setCompanyName);
}

OuStatus* OU_CALL ou_setInstallationDirectory_w(wchar_t const* directory, std::size_t length) {
    return guarded([&]() -> OuStatus* {
        FileUtils::setInstallationDirectory(inText(directory, length));
        return nullptr;
    });
}

OU_TEXT_TO_TEXT(ou_getHistoryFileName_u8, char, FileUtils::getHistoryFileName(t))

OuStatus* OU_CALL ou_getMyOrvaniFilesLocation_u8(char const* location, std::size_t locationLength,
                                                 char const* fallback, std::size_t fallbackLength,
                                                 char* buffer, std::size_t capacity, std::size_t* outLength) {
    return withLocation(location, locationLength, fallback, fallbackLength, buffer, capacity, outLength,
                        &FileUtils::getMyOrvaniFilesLocation);
}

OuStatus* OU_CALL ou_getMyOrvaniFilesDirectory_u8(char const* location, std::size_t locationLength,
                                                  char const* fallback, std::size_t fallbackLength,
                                                  char* buffer, std::size_t capacity,
                                                  std::size_t* outLength) {
    return withLocation(location, locationLength, fallback, fallbackLength, buffer, capacity, outLength,
                        &FileUtils::getMyOrvaniFilesDirectory);
}

OuStatus* OU_CALL ou_getAutosaveChatsDirectoryForSignedInUser_u8(
    char const* location, std::size_t locationLength, char const* fallback, std::size_t fallbackLength,
    char const* user, std::size_t userLength, char* buffer, std::size_t capacity, std::size_t* outLength) {
    return guarded([&] {
        return outText(FileUtils::getAutosaveChatsDirectoryForSignedInUser(
                           input(location, locationLength).get(), input(fallback, fallbackLength).get(),
                           input(user, userLength).get()),
                       buffer, capacity, outLength);
    });
}

}  // extern "C"
