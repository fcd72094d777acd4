// Fixtures and helpers shared by the test programs: temporary folders, environment
// overrides, file reading.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// The sizes of hostile input: a pasted text of a mebibyte, and the longest command line
// CreateProcess takes (in characters, without its terminator).
constexpr std::size_t kMiB = std::size_t(1) << 20;
constexpr std::size_t kMaxCommandLineLength = 32767;

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
    // A name that is its own 8.3 short name, for a folder that is reached by its short path:
    // Wine derives the short name of a longer name from a hash of it alone, so two folders of
    // the temporary folder can share one, and the short path then leads into whichever of them
    // the directory lists first. Windows keeps the short names of one folder unique.
    enum class Name { Long, EightDotThree };

    explicit TempDir(Name name = Name::Long);
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::wstring const& path() const { return path_; }
    std::string pathUtf8() const;
    std::wstring file(std::wstring const& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// Sets (or with a null value, removes) an environment variable and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::wstring name, const wchar_t* value);
    ~ScopedEnv();
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    std::wstring name_;
    bool hadValue_ = false;
    std::wstring oldValue_;
};

// Removes a folder with everything in it (read-only files too); what cannot go stays.
void removeTree(std::wstring const& path);

std::string readFile(std::wstring const& path);
void writeFile(std::wstring const& path, std::string const& content);
bool fileExists(std::wstring const& path);

// The piece, times times over: the long texts of hostile-input tests.
template <class String>
String repeated(String const& piece, size_t times) {
    String text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}
inline std::string repeated(const char* piece, size_t times) { return repeated(std::string(piece), times); }

// Runs a command line (a helper program in the tests' folder) and waits at most timeoutMs
// for it: its exit code, kChildNotStarted, or kChildTimedOut after ending it.
constexpr unsigned long kChildNotStarted = 0xFFFFFFFF;
constexpr unsigned long kChildTimedOut = 0xFFFFFFFE;
// applicationName and currentFolder, when given, go to CreateProcessW as they are.
unsigned long runChild(std::wstring commandLine, unsigned long timeoutMs,
                       const wchar_t* applicationName = nullptr, const wchar_t* currentFolder = nullptr);

// The same, with what the child wrote to its standard output and standard error, together in
// output or, with Streams::Apart, in output and errors; its standard input is empty.
struct ChildRun {
    unsigned long exitCode = kChildNotStarted;
    std::string output;
    std::string errors;
};
enum class Streams { Together, Apart };
ChildRun runChildCapturingOutput(std::wstring commandLine, unsigned long timeoutMs,
                                 const wchar_t* applicationName = nullptr,
                                 const wchar_t* currentFolder = nullptr, Streams streams = Streams::Together);

// The last line a helper program prints once it has reached its final step, for the helpers
// that leave threads alive at exit on purpose: Wine now and then faults while it ends such a
// process (see the README's platform notes), and their parent tests accept that death only
// when the helper got this far. Not a time-out: a child that hung was ended, not reached.
constexpr char kFinalStepLine[] = "final step reached";
bool reachedFinalStep(ChildRun const& run);

// This program's path and its folder (without a closing backslash), whatever their length, and
// a file beside it, where the helper programs are built.
std::wstring programPath();
std::wstring programFolder();
std::wstring besideThisProgram(std::wstring const& name);

std::string utf8(std::wstring const& text);
std::wstring utf16(std::string const& text);

}  // namespace testsupport
