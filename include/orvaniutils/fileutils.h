// The client's folders, small file helpers, file types and avatar sizes.
//
// Narrow paths are UTF-8, wide paths UTF-16. The folder getters compose paths only: none of
// them creates, checks or normalises a folder.
#pragma once

#include <string>
#include <vector>

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API FileUtils {
public:
    FileUtils() = delete;

    enum FileType {
        Unknown = 0,
        Image = 1,
        Audio = 2,
        Video = 3,
        Pdf = 4,
        Package = 5,
        Document = 6,
        Spreadsheet = 7,
        Slides = 8,
    };

    // The wanted avatar edge length in pixels at 96 DPI.
    enum AvatarImageSize {
        AvatarSmall32 = 32,
        AvatarMedium64 = 64,
        AvatarMedium100 = 100,
        AvatarLarge128 = 128,
    };

    // The display names of the file types, indexed by FileType.
    static const char* const FileTypeName[9];

    // ---- Settable values. An empty argument changes nothing; a replaced default is never
    // restored. Safe to call from any thread.
    static std::string getAppIdentifier();  // "Orvani" until set
    static void setAppIdentifier(std::string identifier);
    static std::string getCompanyName();  // "Zenlo" until set
    static void setCompanyName(std::string company);
    // getApplicationRunningDirectory() until set.
    static std::wstring getInstallationDirectory();
    static void setInstallationDirectory(std::wstring directory);

    // ---- Windows folders.
    // The user's roaming and local application-data folders, each followed by "\". The
    // variables ORVANI_USER_ROAMING_DIR and ORVANI_USER_LOCAL_DIR take precedence over
    // Windows. The first folder found stays for the life of the process. Throw
    // std::exception when neither gives a folder or the variable is longer than 260
    // characters; a later call tries again.
    static std::string getUserRoamingDir();
    static std::string getUserLocalAppDir();
    // The documents folder without a trailing separator; empty when Windows has none.
    static std::string getUserDocumentsDir();
    // The value of ALLUSERSPROFILE; empty when it is unset (and asked again next time).
    static std::string getAllUsersProfileDir();
    // The desktop folder; empty when Windows has none. Exported under exactly this name.
    static std::wstring getDektopPath();
    // The temporary folder as Windows gives it, ending in "\"; empty when Windows cannot give
    // it whole (the call fails or the folder is longer than 260 characters).
    static std::wstring getUserTempDirectory();
    // The folder of the process's executable (not of this library), without a trailing
    // separator; empty when Windows cannot name it.
    static std::wstring getApplicationRunningDirectory();

    // ---- The client's bases: <Windows folder>\<company>\Vuvezoz Eviveviruvirod\<identifier>\DMQ\,
    // recomputed on every call from the cached Windows folders and the current settable values.
    // Each throws std::exception as getUserRoamingDir and getUserLocalAppDir do.
    static std::string getRoamingBaseDirectory();
    static std::string getLocalAppBaseDirectory();

    // ---- Folders under the roaming base (ending in "\"). Each throws std::exception when
    // getUserRoamingDir does.
    static std::string getConfigDirectory();
    static std::string getUserDataConfigDirectory();  // the same as getConfigDirectory
    static std::string getCredentialsDirectory();
    static std::string getCustomEmoticonsDirectory();

    // ---- Folders under the local base ("\" at the end unless noted). Each throws
    // std::exception when getUserLocalAppDir does, getHistoryFileName too.
    static std::string getLogDirectory();
    static std::string getCertificatesDirectory();
    static std::string getDiagnosticsDirectory();
    static std::string getTelemetryDirectory();
    static std::string getEdgeCacheDirectory();
    static std::string getContactsDirectory();  // no trailing separator
    static std::string getPhotosDirectory();    // no trailing separator
    // <local base>History\<escapeFileName(name)>.db. A name that Windows would take for a
    // device (CON, NUL, COM1, LPT1, ... also with an extension or trailing blanks) has its
    // first character percent-coded ("CON" gives %43ON.db); every other name keeps the plain
    // escaped form.
    static std::string getHistoryFileName(std::string const& name);

    // ---- Other folders.
    // <temporary folder>orvaniUpgrade\ ; empty when the temporary folder is unknown.
    static std::string getUpgradeDirectory();
    static std::string getAvatarDirectoryName();  // "Avatars"
    // Under the core-utility service's installation directory.
    static std::string getAvatarDirectory();
    static std::string getSpellCheckDictionaryDirectory();
    // Under the local base, joined with the core-utility service's separator; each throws
    // std::exception when getUserLocalAppDir does.
    static std::string getSpellCheckCustomDictionaryDirectory();
    static std::string getSpellCheckUserDictionaryDirectory();

    // ---- Shared-files folders: the first non-empty of the two locations, else the
    // documents folder.
    static std::string getMyOrvaniFilesLocation(std::string const& location, std::string const& fallback);
    // <location>\MyOrvaniFiles\ .
    static std::string getMyOrvaniFilesDirectory(std::string const& location, std::string const& fallback);
    // <location>\MyOrvaniChats\<user>\ . Empty when the user text would not name a folder
    // below the chats folder: it is empty, holds a NUL, "/" or ":", begins with "\", or one of
    // its "\"-separated pieces is "." or "..". Other texts go in unchanged, escaped addresses
    // such as john\20doe@example.com included (a folder john holding 20doe@example.com, where
    // earlier releases put it).
    static std::string getAutosaveChatsDirectoryForSignedInUser(std::string const& location,
                                                                std::string const& fallback,
                                                                std::string const& user);

    // Percent-codes \ : < > | ? " / and NUL (as %00); everything else passes unchanged.
    static std::string escapeFileName(std::string const& name);

    // ---- Tests.
    // True for an existing file or folder.
    static bool fileExists(std::string const& path);
    static bool directoryExists(std::string const& path);
    // The size in bytes; -1 when the file cannot be examined; INT_MAX (2147483647) for a file
    // of 2 GiB or more, whose size an int cannot hold.
    static int fileSize(std::string const& path);
    // True when the file can be opened for reading.
    static bool checkFileReadPermissions(std::string const& path);
    // True for the extensions jpg, jpeg, png and gif, in any case.
    static bool isImageFileType(std::string const& path);

    // ---- Path pieces. Only "\" separates components; the extension is the text after the
    // last "." anywhere in the text, not only in its last component.
    static std::wstring getFileExtension(std::wstring const& path);
    static std::string getFileExtension(std::string const& path);
    // The text after the last "\"; empty when there is none.
    static std::wstring getFileName(std::wstring const& path);
    static std::string getFileName(std::string const& path);
    static std::string getParentDirectory(std::string const& path);
    static std::wstring getParentDirectory(std::wstring const& path);
    // The last component, trailing backslashes ignored.
    static std::wstring getDestinationFolderNameW(std::wstring const& path);
    // A relative path under getInstallationDirectory(); any other path unchanged. Empty for a
    // relative path when the installation directory is unknown.
    static std::wstring getAbsolutePath(std::wstring const& path);
    // "file:///" in front (unless the text begins with it exactly), every "\" turned into "/";
    // nothing percent-encoded.
    static std::string getFileUrl(std::string const& path);
    // The file:/// URL of a small page in the temporary folder, created when missing; empty
    // when the temporary folder is unknown.
    static std::wstring getDummyHtml();

    // ---- Creating, renaming, copying, removing. Narrow paths are UTF-8 throughout.
    static void createDirectory(std::string const& path);
    static void createParentDirectory(std::string const& path);
    static void createMyOrvaniFilesDirectory(std::string const& location);
    static void createMyOrvaniChatsDirectory(std::string const& location);
    // 0 on success, non-zero otherwise (the C run-time's rename).
    static int renameFile(std::string const& from, std::string const& to);
    static int wrenameFile(std::wstring const& from, std::wstring const& to);
    static void removeFile(std::string const& path);
    static bool copyFile(std::string const& from, std::string const& to, bool failIfExists);

    // ---- Listing.
    // The name (no folder part) of the first entry matching the pattern; false and name
    // untouched when nothing matches.
    static bool findMatchingFile(std::wstring const& pattern, std::wstring& name);
    // Appends the full paths of the files under the folder of the pattern (a folder followed
    // by a one-character wildcard, "C:\d\*"), at any depth, whose names contain namePart;
    // depth first, a folder's files in the order Windows lists them. Folder junctions and
    // symbolic links to folders are not entered. Nothing is appended for a pattern longer
    // than 260 characters or one holding a NUL.
    static void getFilesFromDirectory(std::wstring const& pattern, std::wstring const& namePart,
                                      std::vector<std::wstring>& files);
    // Appends the subfolders of the folder, each ending in "\", a folder before its own
    // subfolders when recursive. Junctions and links are listed but not entered.
    static void getSubDirectories(std::wstring const& folder, bool recursive,
                                  std::vector<std::wstring>& folders);

    // ---- File types and avatars.
    static FileType getFileType(std::string const& path);
    // A pointer into FileTypeName.
    static const char* getFileTypeName(std::string const& path);
    // The smallest of 32, 64, 100, 128 that is at least dpi * size / 96 (128 beyond).
    static unsigned int getDpiAppropriateAvatarSize(unsigned int dpi, AvatarImageSize size);
    static std::string getDpiAppropriateAvatarIdentifier(unsigned int dpi, AvatarImageSize size);
    // 32, 64, 100, 128 for the four identifiers; 32 for any other text.
    static unsigned int getImageSizeFromRepresentation(std::string const& representation);
    static std::string getSmallAvatar32Identifier();    // "small32"
    static std::string getMediumAvatar64Identifier();   // "medium64"
    static std::string getMediumAvatar100Identifier();  // "medium100"
    static std::string getLargeAvatar128Identifier();   // "large128"
};

// Lets the calling modules reach two of the functions above through an interface of theirs.
// The two functions come first in the table of virtual functions, in this order; the
// destructor follows them.
class ORVANIUTILS_API FileUtilsWrapperImpl {
public:
    virtual std::string getMyOrvaniFilesDirectory(std::string const& location, std::string const& fallback);
    virtual void createDirectory(std::string const& path);
    virtual ~FileUtilsWrapperImpl() = default;
};

}  // namespace orvaniutils
