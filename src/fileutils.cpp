#include "orvaniutils/fileutils.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string_view>

#include "NLXCoreUtils.h"
#include "dmq/mutex.h"
#include "environmentpath.h"
#include "messageexception.h"
#include "orvaniutils/textutils.h"
#include "pathrules.h"
#include "win/delayload.h"
#include "win/environment.h"
#include "win/lock.h"
#include "win/modulepath.h"
#include "win/pathlimits.h"
#include "win/scopedhandle.h"
#include "win/systemtext.h"

namespace orvaniutils {

namespace {

const char kSeparator[] = "\\";

// A process-wide value that any thread may read or replace.
template <class Value>
class Shared {
public:
    explicit Shared(Value initial) : value_(std::move(initial)) {}

    template <class Access>
    auto with(Access access) {
        auto held = lock_.lock();
        return access(value_);
    }

private:
    // Re-entrant: an access may run a lookup while it is held.
    win::CriticalSection lock_;
    Value value_;
};

// A wide path for a Windows call; a text holding a NUL names no file (the call would see only
// the part before it), so it becomes a path that every call refuses.
std::wstring systemPath(std::wstring const& path) {
    return win::reachesWin32Whole(path) ? path : std::wstring();
}
std::wstring systemPath(std::string const& path) {
    // The check looks at the narrow text before conversion, and a refused text is never converted.
    return win::reachesWin32Whole(path) ? toWideString(path) : std::wstring();
}

// The shell and its light-weight helpers load at the first call that needs them, not with the
// library.
win::SystemFunction<decltype(::SHGetFolderPathW)> shGetFolderPath{L"shell32.dll", "SHGetFolderPathW"};
// Callers must test the pointer from get() for null before calling it; getAbsolutePath then treats
// the path as absolute.
win::SystemFunction<decltype(::PathIsRelativeW)> pathIsRelative{L"shlwapi.dll", "PathIsRelativeW"};

}  // namespace

// ---- Settable values

namespace {

// The accessor that a getter and its setter share: an empty replacement only reads.
template <class String>
String replaceUnlessEmpty(Shared<String>& shared, String const& replacement) {
    // The store and the read share one lock, so a setter gets back the value it has just stored.
    // Because empty means "read", a setting cannot be cleared by passing an empty text.
    return shared.with([&replacement](String& value) {
        if (!replacement.empty()) value = replacement;
        return value;
    });
}

// The value is a function-local static, built at the first call, so the setting also works when
// another static initialiser asks for it.
std::string appIdentifier(std::string const& replacement) {
    static Shared<std::string> value("Orvani");
    return replaceUnlessEmpty(value, replacement);
}

std::string companyName(std::string const& replacement) {
    static Shared<std::string> value("Zenlo");
    return replaceUnlessEmpty(value, replacement);
}

// The running directory is taken once, when the first getter or setter call builds the static. If
// it was empty at that moment, it stays empty until a setter supplies a directory.
std::wstring installationDirectory(std::wstring const& replacement) {
    static Shared<std::wstring> value(FileUtils::getApplicationRunningDirectory());
    return replaceUnlessEmpty(value, replacement);
}

}  // namespace

std::string FileUtils::getAppIdentifier() { return appIdentifier(std::string()); }
void FileUtils::setAppIdentifier(std::string identifier) { appIdentifier(identifier); }
std::string FileUtils::getCompanyName() { return companyName(std::string()); }
void FileUtils::setCompanyName(std::string company) { companyName(company); }
std::wstring FileUtils::getInstallationDirectory() { return installationDirectory(std::wstring()); }
// Changes the base that getAbsolutePath uses. The avatar and installed dictionary folders ask
// NLXCoreUtils for their installation directory instead.
void FileUtils::setInstallationDirectory(std::wstring directory) { installationDirectory(directory); }

// ---- Windows folders

namespace {

// Builds the exception without throwing it; the throw stands at the call in userFolder.
MessageException folderNotSpecified(const char* folderName) {
    return MessageException(std::string("Path for ") + folderName + " is not specified");
}

// A cached text that is taken from the first lookup that finds one; a failed lookup is
// tried again at the next call.
template <class String, class Lookup>
String cachedOnceFound(Shared<String>& cache, Lookup lookup) {
    // The lookup runs with the lock held: a second thread waits and then finds the stored value
    // instead of looking it up again.
    return cache.with([&lookup](String& value) {
        if (value.empty()) value = lookup();
        return value;
    });
}

std::string shellFolder(int csidl) {
    auto* const getFolderPath = shGetFolderPath.get();
    wchar_t buffer[win::kMaxPath];
    if (getFolderPath == nullptr || FAILED(getFolderPath(nullptr, csidl, nullptr, 0, buffer)))
        return std::string();
    return toString(buffer);
}

// Where userFolder looks, in order: the environment variable, then the shell folder. The name
// serves just for the exception text when both are empty.
struct UserFolderSource {
    const wchar_t* variable;
    int csidl;
    const char* name;
};

// One cache belongs to one folder. The computed flag, not the text, decides whether the lookup is
// finished, and both are read and written under the mutex.
struct UserFolderCache {
    dmq::Mutex mutex;
    bool computed = false;
    std::string value;
};

std::string userFolder(UserFolderCache& cache, UserFolderSource const& source) {
    dmq::ScopedLock lock(cache.mutex);
    if (!cache.computed) {
        cache.value = toString(pathFromEnvironment(source.variable, win::kMaxPath));
        if (cache.value.empty()) cache.value = shellFolder(source.csidl);
        if (cache.value.empty()) throw folderNotSpecified(source.name);
        cache.value += kSeparator;
        cache.computed = true;
    }
    return cache.value;
}

}  // namespace

std::string FileUtils::getUserRoamingDir() {
    // Each getter needs its own static cache; sharing one would return whichever folder was found
    // first.
    static UserFolderCache cache;
    return userFolder(cache, {L"ORVANI_USER_ROAMING_DIR", CSIDL_APPDATA, "UserRoamingDir"});
}

std::string FileUtils::getUserLocalAppDir() {
    static UserFolderCache cache;
    return userFolder(cache, {L"ORVANI_USER_LOCAL_DIR", CSIDL_LOCAL_APPDATA, "UserLocalAppDir"});
}

std::string FileUtils::getUserDocumentsDir() {
    static Shared<std::string> cache{std::string()};
    return cache.with([](std::string& value) {
        if (value.empty()) value = shellFolder(CSIDL_PERSONAL);
        // Callers add their own separator, so one at the end is removed: "D:\" becomes "D:" and
        // later "D:\MyOrvaniFiles\". An empty result is not an error here, unlike in userFolder,
        // and is looked up again next time.
        if (!value.empty() && (value.back() == '\\' || value.back() == '/')) value.pop_back();
        return value;
    });
}

std::string FileUtils::getAllUsersProfileDir() {
    static Shared<std::string> cache{std::string()};
    return cachedOnceFound(cache, [] { return toString(win::environmentVariable(L"ALLUSERSPROFILE")); });
}

// Not cached: each call asks the shell again, so a moved desktop is noticed.
std::wstring FileUtils::getDektopPath() { return toWideString(shellFolder(CSIDL_DESKTOP)); }

std::wstring FileUtils::getUserTempDirectory() {
    wchar_t buffer[win::kMaxPath];
    DWORD length = GetTempPathW(static_cast<DWORD>(win::kMaxPath), buffer);
    // A longer folder gives its length instead and leaves the buffer unwritten.
    if (length == 0 || length >= win::kMaxPath) return std::wstring();
    return std::wstring(buffer, length);
}

std::wstring FileUtils::getApplicationRunningDirectory() {
    static Shared<std::wstring> cache{std::wstring()};
    return cachedOnceFound(cache, [] {
        std::wstring path = win::modulePath(nullptr);
        // "C:\App\a.exe" becomes "C:\App", without a trailing separator. If there is no backslash,
        // rfind gives npos and the whole text is kept.
        return path.substr(0, path.rfind(L'\\'));
    });
}

// ---- Bases and the folders under them

namespace {

const char kVendorFolder[] = "Vuvezoz Eviveviruvirod";
const char kBaseLeaf[] = "DMQ";

std::string vendorSegment() { return FileUtils::getCompanyName() + kSeparator + kVendorFolder + kSeparator; }

// <Windows folder><company>\<vendor>\<identifier><sep>DMQ<sep>
std::string clientBase(std::string const& windowsFolder, std::string const& separator) {
    // windowsFolder must already end in a separator. With "C:\U\", company "A" and identifier "B"
    // the result is "C:\U\A\<vendor>\B\DMQ\". The separator argument affects just the last two
    // joints; those inside vendorSegment are always backslashes.
    return windowsFolder + vendorSegment() + FileUtils::getAppIdentifier() + separator + kBaseLeaf +
           separator;
}

// Windows takes these for devices whatever extension follows them ("CON.db" is the console).
bool isDeviceName(std::string const& fileName) {
    // The last six entries are COM and LPT followed by the UTF-8 bytes of the superscript digits
    // one, two and three, which Windows accepts as port numbers too.
    static const char* const kDevices[] = {
        "CON",         "PRN",         "AUX",         "NUL",         "CONIN$", "CONOUT$",     "COM0",
        "COM1",        "COM2",        "COM3",        "COM4",        "COM5",   "COM6",        "COM7",
        "COM8",        "COM9",        "LPT0",        "LPT1",        "LPT2",   "LPT3",        "LPT4",
        "LPT5",        "LPT6",        "LPT7",        "LPT8",        "LPT9",   "COM\xC2\xB9", "COM\xC2\xB2",
        "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3",
    };
    // The stem ends at the first dot, not the last, so "nul.tar.gz" is tested as "nul". Trailing
    // spaces are dropped because Windows ignores them: "CON .x" still means the console.
    std::string stem = fileName.substr(0, fileName.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : kDevices)
        if (caseInsensitiveStringEquals(stem, std::string(device))) return true;
    return false;
}

// Writes the high four bits first: 'C' is 0x43 and becomes "%43". The parameter is unsigned so
// that bytes above 0x7F do not give a negative index.
std::string percentCoded(unsigned char unit) {
    static const char kHex[] = "0123456789ABCDEF";
    return std::string{'%', kHex[unit >> 4], kHex[unit & 0xF]};
}

}  // namespace

std::string FileUtils::getRoamingBaseDirectory() { return clientBase(getUserRoamingDir(), kSeparator); }
// The text is put together at every call, so a changed company or identifier shows at once even
// though the user folder beneath is cached. The exception from userFolder passes through here to
// the getters built on this base.
std::string FileUtils::getLocalAppBaseDirectory() { return clientBase(getUserLocalAppDir(), kSeparator); }

std::string FileUtils::getConfigDirectory() { return getRoamingBaseDirectory() + "Config" + kSeparator; }
std::string FileUtils::getUserDataConfigDirectory() { return getConfigDirectory(); }
std::string FileUtils::getCredentialsDirectory() {
    return getRoamingBaseDirectory() + "Credentials" + kSeparator;
}
std::string FileUtils::getCustomEmoticonsDirectory() {
    return getRoamingBaseDirectory() + "CustomEmoticons" + kSeparator;
}

std::string FileUtils::getLogDirectory() { return getLocalAppBaseDirectory() + "Logs" + kSeparator; }
std::string FileUtils::getCertificatesDirectory() {
    return getLocalAppBaseDirectory() + "Certificates" + kSeparator;
}
std::string FileUtils::getDiagnosticsDirectory() {
    return getLocalAppBaseDirectory() + "Diagnostics" + kSeparator;
}
std::string FileUtils::getTelemetryDirectory() {
    return getLocalAppBaseDirectory() + "Telemetry" + kSeparator;
}
std::string FileUtils::getEdgeCacheDirectory() { return getLocalAppBaseDirectory() + "msedge" + kSeparator; }
// This folder and the photo folder come without a trailing separator, unlike their neighbours; a
// caller must add one before a file name.
std::string FileUtils::getContactsDirectory() { return getLocalAppBaseDirectory() + "Contacts"; }
std::string FileUtils::getPhotosDirectory() { return getLocalAppBaseDirectory() + "Photo Cache"; }

std::string FileUtils::getHistoryFileName(std::string const& name) {
    // Escaping comes first, so the device test sees the name that will really be used.
    std::string fileName = escapeFileName(name);
    // Coding the first character is enough to break the match: "CON" becomes "%43ON.db". A match
    // also guarantees that the name is not empty, so reading its first character is valid.
    if (isDeviceName(fileName))
        fileName = percentCoded(static_cast<unsigned char>(fileName[0])) + fileName.substr(1);
    return getLocalAppBaseDirectory() + "History" + kSeparator + fileName + ".db";
}

// ---- Other folders

namespace {

std::string coreSeparator() { return NLXCoreUtils::FileUtils::FileSeparator(); }

}  // namespace

std::string FileUtils::getUpgradeDirectory() {
    std::wstring temporary = getUserTempDirectory();
    // Without this test the result would be a relative path, resolved against whatever the current
    // directory is.
    if (temporary.empty()) return std::string();
    return NLXCoreUtils::toString(temporary) + "orvaniUpgrade" + kSeparator;
}

std::string FileUtils::getAvatarDirectoryName() { return "Avatars"; }

std::string FileUtils::getAvatarDirectory() {
    // No separator follows the folder name here, whereas the dictionary folders below end in one.
    return NLXCoreUtils::FileUtils::getInstallationDirectory() + coreSeparator() + getAvatarDirectoryName();
}

std::string FileUtils::getSpellCheckDictionaryDirectory() {
    std::string separator = coreSeparator();
    return NLXCoreUtils::FileUtils::getInstallationDirectory() + separator + "Dictionaries" + separator;
}

std::string FileUtils::getSpellCheckCustomDictionaryDirectory() {
    std::string separator = coreSeparator();
    // These dictionaries lie under the user's local base, not in the installation directory, and
    // so depend on the company and identifier settings.
    return clientBase(getUserLocalAppDir(), separator) + "Dictionaries" + separator;
}

std::string FileUtils::getSpellCheckUserDictionaryDirectory() {
    std::string separator = coreSeparator();
    return clientBase(getUserLocalAppDir(), separator) + "User Dictionaries" + separator;
}

// ---- Shared-files folders

namespace {

// A user text that names a folder below the chats folder and nothing else. Escaped addresses
// hold backslashes ("\20" for a space) and earlier releases inserted them as they stand, so a
// backslash may make levels below the folder; none may climb out, start at a root, name a
// drive or stream, or end the path early at a NUL.
bool staysBelowTheFolder(std::string_view name) {
    // The explicit length 3 keeps the NUL in the set of refused characters; built from the bare
    // literal, the view would stop before it. Refusing ':' covers both drives and streams.
    if (name.empty() || name.front() == '\\' ||
        name.find_first_of(std::string_view("/:\0", 3)) != std::string_view::npos)
        return false;
    // Cuts the name at backslashes and tests each level. "a\20b" gives "a" and "20b" and passes,
    // while "a\.." gives ".." and fails. When no backslash is left, min turns npos into the size,
    // and start then moves past the end and stops the loop.
    for (size_t start = 0; start <= name.size();) {
        size_t end = std::min(name.find('\\', start), name.size());
        std::string_view level = name.substr(start, end - start);
        if (level == "." || level == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string FileUtils::getMyOrvaniFilesLocation(std::string const& location, std::string const& fallback) {
    // The first non-empty choice wins: location, then fallback, then the Documents folder. Neither
    // text is checked for being an existing folder.
    if (!location.empty()) return location;
    if (!fallback.empty()) return fallback;
    return getUserDocumentsDir();
}

std::string FileUtils::getMyOrvaniFilesDirectory(std::string const& location, std::string const& fallback) {
    return getMyOrvaniFilesLocation(location, fallback) + kSeparator + "MyOrvaniFiles" + kSeparator;
}

std::string FileUtils::getAutosaveChatsDirectoryForSignedInUser(std::string const& location,
                                                                std::string const& fallback,
                                                                std::string const& user) {
    // An empty result means the user text was refused, so callers must test for it before using
    // the path. "a\20b" is accepted and makes two levels; "..\b" is refused.
    if (!staysBelowTheFolder(user)) return std::string();
    return getMyOrvaniFilesLocation(location, fallback) + kSeparator + "MyOrvaniChats" + kSeparator + user +
           kSeparator;
}

std::string FileUtils::escapeFileName(std::string const& name) {
    // A NUL is coded too: Windows would end the name at it.
    static const std::string kEscapes[][2] = {
        {"\\", "%5C"}, {":", "%3A"}, {"<", "%3C"},
        {">", "%3E"},  {"|", "%7C"}, {"?", "%3F"},
        {"\"", "%22"}, {"/", "%2F"}, {std::string(1, '\0'), "%00"},
    };
    std::string escaped = name;
    // No replacement contains a character that another entry replaces, so the order of the passes
    // does not matter. "a:b" becomes "a%3Ab". The NUL entry is built with an explicit count
    // because a plain literal would give an empty string.
    for (auto const& escape : kEscapes) replaceAll(escaped, escape[0], escape[1]);
    return escaped;
}

// ---- Tests

bool FileUtils::fileExists(std::string const& path) {
    // True for folders as well as files. A path refused by systemPath arrives as an empty name,
    // for which Windows reports failure, so the answer is false.
    return GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FileUtils::directoryExists(std::string const& path) {
    DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // before that bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Gives -1 when the file cannot be examined, which keeps a failure apart from an empty file's 0.
// Sizes beyond the int range are capped: a file of 3,000,000,000 bytes reports 2147483647.
int FileUtils::fileSize(std::string const& path) {
    struct _stat64 status;
    std::wstring wide = systemPath(path);
    if (wide.empty() || _wstat64(wide.c_str(), &status) != 0) return -1;
    return status.st_size > INT_MAX ? INT_MAX : static_cast<int>(status.st_size);
}

bool FileUtils::checkFileReadPermissions(std::string const& path) {
    std::ifstream stream;
    std::wstring wide = systemPath(path);
    if (wide.empty()) return false;
    // Tries the permission by really opening the file for reading. A failed open sets the stream's
    // fail state, which close does not clear, so the test after closing still sees it.
    stream.open(wide.c_str(), std::ios_base::in);
    stream.close();
    return !stream.fail();
}

bool FileUtils::isImageFileType(std::string const& path) {
    // Narrower than the Image type of getFileType: "bmp" and "tiff" are images there but give
    // false here.
    static const char* const kImageExtensions[] = {"jpg", "jpeg", "png", "gif"};
    std::string extension = toLowercase(getFileExtension(path));
    for (const char* image : kImageExtensions)
        if (extension == image) return true;
    return false;
}

// ---- Path pieces

namespace {

// What a narrow piece looks like after the trip through UTF-16 and back that the narrow path
// functions make (invalid bytes become U+FFFD). A "." or "\" never lies inside a multi-byte
// sequence, so cutting first and converting the piece gives the same text.
std::string normalised(std::string_view piece) { return toString(toWideString(std::string(piece))); }

// The name is fixed so that later calls of getDummyHtml find the page again in the temporary
// folder.
const char kDummyPageName[] = "7D3E5A21-C84B-4F09-9A6D-E15B20C7F843.html";
const char kDummyPageContent[] = "<htm><body>dummy</body></html>";

}  // namespace

std::wstring FileUtils::getFileExtension(std::wstring const& path) {
    return std::wstring(pathrules::extension(std::wstring_view(path)));
}

std::string FileUtils::getFileExtension(std::string const& path) {
    return normalised(pathrules::extension(std::string_view(path)));
}

std::wstring FileUtils::getFileName(std::wstring const& path) {
    // The backslash alone is passed as separator, so a forward slash stays part of the name.
    return std::wstring(pathrules::afterLast(std::wstring_view(path), L'\\'));
}

std::string FileUtils::getFileName(std::string const& path) {
    return normalised(pathrules::afterLast(std::string_view(path), '\\'));
}

std::string FileUtils::getParentDirectory(std::string const& path) {
    return NLXCoreUtils::FileUtils::getParentDirectory(path);
}

std::wstring FileUtils::getParentDirectory(std::wstring const& path) {
    return NLXCoreUtils::FileUtils::getParentDirectory(path);
}

// Returns the last level, ignoring backslashes at the end: "C:\a\b\\" gives "b" and "C:\" gives
// "C:". An empty path or one made of backslashes alone gives an empty text.
std::wstring FileUtils::getDestinationFolderNameW(std::wstring const& path) {
    size_t last = path.find_last_not_of(L'\\');
    if (last == std::wstring::npos) return std::wstring();
    std::wstring_view trimmed(path.data(), last + 1);
    size_t separator = trimmed.rfind(L'\\');
    return std::wstring(separator == std::wstring_view::npos ? trimmed : trimmed.substr(separator + 1));
}

std::wstring FileUtils::getAbsolutePath(std::wstring const& path) {
    // Without the shell's helper a path is taken as it stands.
    auto* const isRelative = pathIsRelative.get();
    // The path is joined as text and not resolved: with installation directory "C:\App", "x\y"
    // becomes "C:\App\x\y", and a ".." inside it stays. An empty result means that the
    // installation directory is unknown.
    if (isRelative == nullptr || !isRelative(path.c_str())) return path;
    std::wstring installation = getInstallationDirectory();
    if (installation.empty()) return std::wstring();
    return installation + L"\\" + path;
}

std::string FileUtils::getFileUrl(std::string const& path) {
    static const std::string kScheme = "file:///";
    std::string url = path.compare(0, kScheme.size(), kScheme) == 0 ? path : kScheme + path;
    for (char& unit : url)
        if (unit == '\\') unit = '/';
    return url;
}

std::wstring FileUtils::getDummyHtml() {
    std::wstring temporary = getUserTempDirectory();
    if (temporary.empty()) return std::wstring();
    std::string page = toString(temporary + toWideString(kDummyPageName));
    // The page is written when it is missing; otherwise the existing file is used as it stands.
    if (!fileExists(page)) {
        std::ofstream stream(systemPath(page).c_str(),
                             std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
        stream << kDummyPageContent;
        stream.flush();
    }
    return toWideString("file:///" + page);
}

// ---- Creating, renaming, copying, removing

void FileUtils::createDirectory(std::string const& path) {
    // The outcome is dropped, so a caller that depends on the folder has to ask directoryExists
    // afterwards.
    static_cast<void>(NLXCoreUtils::FileUtils::createDirectory(path));
}

void FileUtils::createParentDirectory(std::string const& path) { createDirectory(getParentDirectory(path)); }

void FileUtils::createMyOrvaniFilesDirectory(std::string const& location) {
    // Takes the location as given, without the fallbacks of getMyOrvaniFilesDirectory. To create
    // the same folder, pass the result of getMyOrvaniFilesLocation.
    createDirectory(location + kSeparator + "MyOrvaniFiles" + kSeparator);
}

void FileUtils::createMyOrvaniChatsDirectory(std::string const& location) {
    createDirectory(location + kSeparator + "MyOrvaniChats" + kSeparator);
}

int FileUtils::renameFile(std::string const& from, std::string const& to) {
    // wrenameFile applies systemPath once more, which leaves accepted paths unchanged and keeps a
    // refused one empty.
    return wrenameFile(systemPath(from), systemPath(to));
}

int FileUtils::wrenameFile(std::wstring const& from, std::wstring const& to) {
    // Returns 0 on success and nonzero on failure. An existing target is not replaced; Windows
    // makes the rename fail.
    return _wrename(systemPath(from).c_str(), systemPath(to).c_str());
}

void FileUtils::removeFile(std::string const& path) {
    std::wstring wide = systemPath(path);
    // Nothing is reported, so a file that is missing or in use is passed over silently.
    if (!wide.empty()) static_cast<void>(_wremove(wide.c_str()));
}

bool FileUtils::copyFile(std::string const& from, std::string const& to, bool failIfExists) {
    // With failIfExists false an existing target is overwritten. A refused path on either side
    // makes the copy return false.
    return CopyFileW(systemPath(from).c_str(), systemPath(to).c_str(), failIfExists ? TRUE : FALSE) != FALSE;
}

// ---- Listing

namespace {

// Windows lists these two entries in ordinary folders; a recursive listing that followed them
// would visit the same folder or its parent again.
bool isDotOrDotDot(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

bool isDirectory(WIN32_FIND_DATAW const& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Junctions and symbolic links may point back up the tree; a listing lists them but never
// enters them.
bool mayEnter(WIN32_FIND_DATAW const& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Calls visit for each match, and not at all when the search cannot start. The entry is
// overwritten by the next match, so a visitor must copy what it keeps. The search stays open
// during the visit, so a recursive listing holds one handle per level.
template <class Visit>
void forEachEntry(std::wstring const& pattern, Visit visit) {
    WIN32_FIND_DATAW entry;
    win::UniqueFindHandle search(FindFirstFileW(pattern.c_str(), &entry));
    if (!search) return;
    // FindFirstFileW has already filled in the first entry, so it is visited before the next one
    // is requested.
    do {
        visit(entry);
    } while (FindNextFileW(search.get(), &entry));
}

}  // namespace

bool FileUtils::findMatchingFile(std::wstring const& pattern, std::wstring& name) {
    WIN32_FIND_DATAW entry;
    win::UniqueFindHandle search(FindFirstFileW(systemPath(pattern).c_str(), &entry));
    // When nothing matches, name keeps its former content, so the return value must be checked
    // first.
    if (!search) return false;
    // This is the bare name of the first match, without its folder, and the match may itself be a
    // folder.
    name = entry.cFileName;
    return true;
}

void FileUtils::getFilesFromDirectory(std::wstring const& pattern, std::wstring const& namePart,
                                      std::vector<std::wstring>& files) {
    // Windows reads a pattern only up to a NUL, so the same folder would be searched again at
    // every level below it.
    if (pattern.empty() || pattern.size() > win::kMaxPath || !win::reachesWin32Whole(pattern)) return;
    std::wstring folder = pattern.substr(0, pattern.size() - 1);
    forEachEntry(pattern, [&](WIN32_FIND_DATAW const& entry) {
        if (!isDirectory(entry)) {
            if (std::wstring_view(entry.cFileName).find(namePart) != std::wstring_view::npos)
                files.push_back(folder + entry.cFileName);
        } else if (!isDotOrDotDot(entry.cFileName) && mayEnter(entry)) {
            getFilesFromDirectory(folder + entry.cFileName + L"\\*", namePart, files);
        }
    });
}

void FileUtils::getSubDirectories(std::wstring const& folder, bool recursive,
                                  std::vector<std::wstring>& folders) {
    if (folder.size() > win::kMaxPath || !win::reachesWin32Whole(folder)) return;
    wchar_t buffer[win::kMaxPath];
    DWORD length = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(win::kMaxPath), buffer, nullptr);
    // A longer full path gives its length instead and leaves the buffer unwritten.
    if (length == 0 || length >= win::kMaxPath) return;
    std::wstring full(buffer, length);
    if (full.back() != L'\\') full += L'\\';
    forEachEntry(full + L"*", [&](WIN32_FIND_DATAW const& entry) {
        if (!isDirectory(entry) || isDotOrDotDot(entry.cFileName)) return;
        std::wstring subfolder = full + entry.cFileName + L"\\";
        folders.push_back(subfolder);
        if (recursive && mayEnter(entry)) getSubDirectories(subfolder, true, folders);
    });
}

// ---- File types and avatars

namespace {

struct AvatarSize {
    unsigned int edge;
    const char* identifier;
};
// Must stay in ascending order of edge, because avatarSizeFor takes the first one large enough.
// The positions matter as well: the fallbacks and the four identifier getters use fixed indexes.
const AvatarSize kAvatarSizes[] = {{32, "small32"}, {64, "medium64"}, {100, "medium100"}, {128, "large128"}};

// Extensions are written without the dot and in lower case, since getFileType lowers its key
// before searching.
struct FileTypeEntry {
    const char* extension;
    FileUtils::FileType type;
};
// Sorted by extension for the binary search.
constexpr FileTypeEntry kFileTypes[] = {
    {"7z", FileUtils::Package},       {"avi", FileUtils::Video},     {"bmp", FileUtils::Image},
    {"doc", FileUtils::Document},     {"docx", FileUtils::Document}, {"flac", FileUtils::Audio},
    {"flv", FileUtils::Video},        {"gif", FileUtils::Image},     {"gz", FileUtils::Package},
    {"ico", FileUtils::Image},        {"jpeg", FileUtils::Image},    {"jpg", FileUtils::Image},
    {"mkv", FileUtils::Video},        {"mov", FileUtils::Video},     {"mp3", FileUtils::Audio},
    {"mp4", FileUtils::Video},        {"mpg", FileUtils::Video},     {"paint", FileUtils::Image},
    {"pdf", FileUtils::Pdf},          {"png", FileUtils::Image},     {"ppt", FileUtils::Slides},
    {"pptx", FileUtils::Slides},      {"rar", FileUtils::Package},   {"raw", FileUtils::Image},
    {"svg", FileUtils::Image},        {"tar", FileUtils::Package},   {"tgz", FileUtils::Package},
    {"tif", FileUtils::Image},        {"tiff", FileUtils::Image},    {"txt", FileUtils::Document},
    {"wav", FileUtils::Audio},        {"wmv", FileUtils::Video},     {"xls", FileUtils::Spreadsheet},
    {"xlsx", FileUtils::Spreadsheet}, {"zip", FileUtils::Package},
};
static_assert(sizeof kFileTypes / sizeof kFileTypes[0] == 35, "one entry per listed extension");

// Compares neighbours strictly, so a duplicate fails as well as a misplaced entry. The string
// views make it compare the characters; the bare pointers would compare addresses.
constexpr bool sortedByExtension(FileTypeEntry const* entries, size_t count) {
    for (size_t i = 1; i < count; ++i)
        if (!(std::string_view(entries[i - 1].extension) < std::string_view(entries[i].extension)))
            return false;
    return true;
}
static_assert(sortedByExtension(kFileTypes, sizeof kFileTypes / sizeof kFileTypes[0]),
              "the file types must stay sorted and distinct");

// Scales the size, taken as pixels at 96 dpi, and picks the smallest stored avatar that covers it.
// A size value of 32 at 144 dpi gives 144 * 32 / 96 = 48, so the 64-pixel avatar is chosen.
AvatarSize const& avatarSizeFor(unsigned int dpi, FileUtils::AvatarImageSize size) {
    unsigned int target = dpi * static_cast<unsigned int>(size) / 96;
    for (AvatarSize const& candidate : kAvatarSizes)
        if (candidate.edge >= target) return candidate;
    // Nothing is large enough, so the largest is used: a size value of 64 at 300 dpi asks for 200
    // pixels and gets 128.
    return kAvatarSizes[3];
}

}  // namespace

// getFileTypeName indexes this table with the FileType value, so the order must follow the
// enumerators and a new type needs its name here.
const char* const FileUtils::FileTypeName[9] = {"Unknown", "Image",    "Audio",       "Video", "Pdf",
                                                "Package", "Document", "Spreadsheet", "Slides"};

FileUtils::FileType FileUtils::getFileType(std::string const& path) {
    std::string extension = toLowercase(getFileExtension(path));
    auto end = std::end(kFileTypes);
    // Finds the first entry that is not less than the key, which may be a different extension:
    // "mp5" lands on "mpg". The equality test below turns that into Unknown, and the end check
    // covers keys such as "zzz".
    auto found = std::lower_bound(std::begin(kFileTypes), end, extension,
                                  [](FileTypeEntry const& entry, std::string const& key) {
                                      // Must order entries exactly as sortedByExtension does, or
                                      // the binary search would miss extensions that are in the
                                      // table.
                                      return std::string_view(entry.extension) < key;
                                  });
    return found != end && extension == found->extension ? found->type : Unknown;
}

// Unknown types get a name too, so the result is not null, and it points to static text that the
// caller must not free.
const char* FileUtils::getFileTypeName(std::string const& path) { return FileTypeName[getFileType(path)]; }

unsigned int FileUtils::getDpiAppropriateAvatarSize(unsigned int dpi, AvatarImageSize size) {
    // Shares avatarSizeFor with the identifier getter below, so the same arguments give an edge
    // and an identifier that belong together.
    return avatarSizeFor(dpi, size).edge;
}

std::string FileUtils::getDpiAppropriateAvatarIdentifier(unsigned int dpi, AvatarImageSize size) {
    return avatarSizeFor(dpi, size).identifier;
}

unsigned int FileUtils::getImageSizeFromRepresentation(std::string const& representation) {
    for (AvatarSize const& size : kAvatarSizes)
        if (representation == size.identifier) return size.edge;
    // The reverse of the identifier lookup: "medium100" gives 100, while a text that matches none
    // falls back to 32, which a caller cannot tell from a real "small32".
    return kAvatarSizes[0].edge;
}

std::string FileUtils::getSmallAvatar32Identifier() { return kAvatarSizes[0].identifier; }
std::string FileUtils::getMediumAvatar64Identifier() { return kAvatarSizes[1].identifier; }
std::string FileUtils::getMediumAvatar100Identifier() { return kAvatarSizes[2].identifier; }
std::string FileUtils::getLargeAvatar128Identifier() { return kAvatarSizes[3].identifier; }

// ---- The wrapper for the calling modules

std::string FileUtilsWrapperImpl::getMyOrvaniFilesDirectory(std::string const& location,
                                                            std::string const& fallback) {
    return FileUtils::getMyOrvaniFilesDirectory(location, fallback);
}

void FileUtilsWrapperImpl::createDirectory(std::string const& path) {
    // Goes straight to NLXCoreUtils, as FileUtils::createDirectory does, and likewise drops the
    // outcome.
    static_cast<void>(NLXCoreUtils::FileUtils::createDirectory(path));
}

}  // namespace orvaniutils
