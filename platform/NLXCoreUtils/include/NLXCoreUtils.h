// The client's core-utility service: bootstrap properties, file and string helpers, and a
// thread pool. Narrow texts are UTF-8.
#pragma once

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef NLXCOREUTILS_BUILD
#define NLXCOREUTILS_API __declspec(dllexport)
#else
#define NLXCOREUTILS_API __declspec(dllimport)
#endif

namespace NLXCoreUtils {

class NLXCOREUTILS_API FileUtils {
public:
    // The bootstrap properties file: the path in the environment variable
    // ORVANI_BOOTSTRAP_FILE when set, otherwise "bootstrap.properties" in the installation
    // directory.
    static std::string getBootstrapFilePath();
    static std::string FileSeparator();  // "\\"
    // The folder of the running executable.
    static std::string getInstallationDirectory();
    // "%APPDATA%\Orvani\config"; the environment variable ORVANI_CONFIG_DIR overrides it.
    static std::string getConfigDirectory();
    // The text before the last separator ('\\' or '/'); empty when there is none.
    static std::string getParentDirectory(std::string const& path);
    static std::wstring getParentDirectory(std::wstring const& path);
    // Creates the folder and any missing parents; true when it exists afterwards. A missing
    // folder whose path Windows cannot take (over 32,767 characters) or that lies deeper than
    // kDeepestCreatedPath levels (the texts between separators, the drive included) is
    // refused before anything is made.
    static bool createDirectory(std::string const& path);
    static constexpr size_t kDeepestCreatedPath = 256;
    // True for an existing file or folder.
    static bool fileExists(std::string const& path);
};

class NLXCOREUTILS_API FstreamUtils {
public:
    enum Mode { Read = 1, Write = 2, Append = 4, Binary = 8 };
    // Opens the stream on a UTF-8 path; mode is a combination of Mode flags.
    static void open(std::ifstream& stream, std::string const& path, int mode);
    static void open(std::ofstream& stream, std::string const& path, int mode);
};

// Reads key=value lines. Lines starting with '#' or '!' (after blanks) are comments; blanks
// around keys and values are dropped; a UTF-8 byte-order mark is skipped; a key that appears
// twice keeps its last value. The file is read when the reader is built.
class NLXCOREUTILS_API PropertyFileUtil {
public:
    explicit PropertyFileUtil(std::string path);
    ~PropertyFileUtil();
    PropertyFileUtil(PropertyFileUtil const&) = delete;
    PropertyFileUtil& operator=(PropertyFileUtil const&) = delete;

    // Not const: the client's component declares it so, and callers link to that name.
    bool getValue(std::string const& key, std::string& value);

private:
    struct Entries;
    Entries* entries_;
};

NLXCOREUTILS_API std::string toString(std::wstring const& text);
NLXCOREUTILS_API std::wstring toWideString(std::string const& text);

// "true", "yes", "on" and "1", in any case and surrounded by blanks, are true.
NLXCOREUTILS_API bool toBool(std::string const& text);
NLXCOREUTILS_API bool toBool(std::wstring const& text);
// A decimal number, blanks around it allowed; anything else gives the fallback.
NLXCOREUTILS_API int toInt(std::string const& text, int fallback);
NLXCOREUTILS_API int toInt(std::wstring const& text, int fallback);

// Blanks here are space, tab, carriage return and line feed.
NLXCOREUTILS_API std::string trim(std::string const& text);
NLXCOREUTILS_API std::string trimleft(std::string const& text);
// Appends the pieces between occurrences of the separator text exactly as they stand, blanks
// and empty pieces included, so that joining them with the separator gives the text back:
// "a::b:" gives "a", "", "b" and "". An empty text gives no piece; an empty separator gives the
// whole text as one piece.
NLXCOREUTILS_API void split(std::string const& text, std::vector<std::string>& pieces,
                            std::string const& separator);

NLXCOREUTILS_API bool caseInsensitiveStringEquals(std::string const& a, std::string const& b);
NLXCOREUTILS_API bool caseInsensitiveStringEquals(std::wstring const& a, std::wstring const& b);
// Removes every white-space character wherever it stands: space, tab, line feed, vertical
// tab, form feed, carriage return and no-break space.
NLXCOREUTILS_API void clearBlanks(std::wstring& text);

// "sip:" or "sips:" (any case), an optional user part ending in '@', then a host name, an
// IPv4 address or a bracketed IPv6 address, an optional port, and optional ";" parameters
// and "?" headers made of URI characters.
// Takes its text by value, as the client's component declares it.
NLXCOREUTILS_API bool isValidSipUri(std::string uri);

class NLXCOREUTILS_API ThreadUtils {
public:
    // Runs the function later on a thread of the system's pool. Exceptions it lets escape are
    // caught and dropped. The module stays loaded while a task is pending or running.
    static void runInThreadPool(std::function<void()> task, std::string const& description);
};

}  // namespace NLXCoreUtils
