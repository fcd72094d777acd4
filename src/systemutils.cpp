#include "orvaniutils/systemutils.h"

#include <mmsystem.h>
#include <psapi.h>
#include <shlwapi.h>
#include <tlhelp32.h>
#include <windows.h>
#include <winver.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "NLXCoreUtils.h"
#include "YRDDll.h"
#include "bootstrapproperties.h"
#include "environmentpath.h"
#include "logging.h"
#include "messageexception.h"
#include "orvaniutils/fileutils.h"
#include "orvaniutils/registryutils.h"
#include "orvaniutils/spellcheckutils.h"
#include "orvaniutils/textutils.h"
#include "systemutils_internal.h"
#include "win/delayload.h"
#include "win/environment.h"
#include "win/modulepath.h"
#include "win/pathlimits.h"
#include "win/scopedhandle.h"
#include "win/systemfolder.h"
#include "win/systemtext.h"

ORVANI_LOG_CATEGORY("SystemUtils");

namespace orvaniutils {

// The structures the system is asked with, at the sizes a 32-bit client passes.
static_assert(sizeof(OSVERSIONINFOW) == 276, "basic version information");
static_assert(sizeof(PROCESS_MEMORY_COUNTERS_EX) == 44, "extended memory counters");
static_assert(sizeof(STARTUPINFOW) == 68, "start-up information");
static_assert(sizeof(PROCESSENTRY32W) == 556, "snapshot entry");

// --- Version and memory ---

namespace {

// One row of the version table: a platform and ranges of major and minor numbers.
struct OsVersionRow {
    DWORD platformId;
    DWORD majorFrom, majorTo;
    DWORD minorFrom, minorTo;
    WIN_OSVERSION version;
};

const DWORD kAny = 0xFFFFFFFF;

// Checked in order; the first row that holds the numbers wins, none gives WIN_UNDEFINED.
const OsVersionRow kOsVersionTable[] = {
    {VER_PLATFORM_WIN32s, 0, kAny, 0, kAny, WIN_32S},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 4, 0, 0, WIN_95},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 4, 10, 10, WIN_98},
    {VER_PLATFORM_WIN32_WINDOWS, 4, 4, 90, 90, WIN_ME},
    {VER_PLATFORM_WIN32_WINDOWS, 5, 5, 0, 0, WIN_2000},
    {VER_PLATFORM_WIN32_WINDOWS, 5, 5, 1, 1, WIN_XP},
    {VER_PLATFORM_WIN32_WINDOWS, 6, kAny, 0, 0, WIN_VISTA},
    {VER_PLATFORM_WIN32_WINDOWS, 6, kAny, 1, kAny, WIN_7},
    {VER_PLATFORM_WIN32_NT, 4, 4, 0, kAny, WIN_NT4},
    {VER_PLATFORM_WIN32_NT, 5, 5, 0, 0, WIN_2000},
    {VER_PLATFORM_WIN32_NT, 5, 5, 1, 1, WIN_XP},
    {VER_PLATFORM_WIN32_NT, 5, 5, 2, 2, WIN_2003},
    {VER_PLATFORM_WIN32_NT, 6, kAny, 0, 0, WIN_VISTA},
    {VER_PLATFORM_WIN32_NT, 6, kAny, 1, 1, WIN_7},
    {VER_PLATFORM_WIN32_NT, 6, kAny, 2, kAny, WIN_8},
};

}  // namespace

namespace internal {

WIN_OSVERSION osVersionFor(DWORD platformId, DWORD major, DWORD minor) {
    for (OsVersionRow const& row : kOsVersionTable) {
        if (row.platformId == platformId && major >= row.majorFrom && major <= row.majorTo &&
            minor >= row.minorFrom && minor <= row.minorTo)
            return row.version;
    }
    return WIN_UNDEFINED;
}

}  // namespace internal

WIN_OSVERSION SystemUtils::GetOSVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExW(&info)) return WIN_UNDEFINED;
    return internal::osVersionFor(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

void SystemUtils::getMemoryUsage(std::wstring& workingSetKb, std::wstring& privateKb) {
    static const win::SystemFunction<decltype(::GetProcessMemoryInfo)> getCounters(L"psapi.dll",
                                                                                   "GetProcessMemoryInfo");
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!getCounters ||
        !getCounters.get()(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters))
        return;
    std::wostringstream workingSet, privateBytes;
    workingSet << counters.WorkingSetSize / 1024;
    privateBytes << counters.PrivateUsage / 1024;
    workingSetKb = workingSet.str();
    privateKb = privateBytes.str();
}

// --- Commands ---

namespace {

const DWORD kCommandTimeoutMs = 3000;
// How often the output is collected while the command runs, so that a command printing more
// than the pipe holds is not blocked until the time-out.
const DWORD kOutputPollMs = 10;
const size_t kOutputBufferSize = 50;

// The pipe that carries a command's output. The read end stays with this process; the write
// end is inheritable, for the child alone (see InheritedHandles).
struct OutputPipe {
    win::UniqueHandle read;
    win::UniqueHandle write;
};

bool makeOutputPipe(OutputPipe& pipe) {
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return false;
    pipe.read.reset(read);
    pipe.write.reset(write);
    return SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) != 0;
}

// An empty standard input: a command that reads its input meets the end at once, where the
// pipe's read end would have it wait for itself forever.
win::UniqueHandle emptyInput() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return win::UniqueHandle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inheritable, OPEN_EXISTING, 0, nullptr));
}

// The handles a child inherits, and no others: without the list it would inherit every
// inheritable handle of this process, among them those that other threads made for their own
// children (whose pipes then stay open as long as this child runs).
class InheritedHandles {
public:
    InheritedHandles(HANDLE input, HANDLE output) : handles_{input, output} {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* const list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (storage_.empty() || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_, sizeof handles_,
                                       nullptr, nullptr)) {
            DeleteProcThreadAttributeList(list);
            return;
        }
        list_ = list;
    }
    ~InheritedHandles() {
        if (list_) DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(InheritedHandles const&) = delete;
    InheritedHandles& operator=(InheritedHandles const&) = delete;

    // Null when the list could not be made.
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    HANDLE handles_[2];
    std::vector<BYTE> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job that ends its processes when its handle closes: the command and whatever it started
// end on every path out of the runner, and with this process if it dies.
win::UniqueHandle killOnCloseJob() {
    win::UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job && !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        job.reset();
    return job;
}

// The system's management query tool, by its full path; empty (which starts nothing) when the
// system folder is unknown.
std::wstring systemQueryTool() {
    wchar_t path[win::kMaxPath];
    return win::systemFolderFile(L"wbem\\wmic.exe", path) ? std::wstring(path) : std::wstring();
}

// The first bytes of a command's output; the rest is read and dropped.
struct CommandOutput {
    char head[kOutputBufferSize] = {};
    size_t kept = 0;
    unsigned long long total = 0;
    bool peekFailed = false;
    bool readFailed = false;
};

// Reads what is waiting in the pipe now, without blocking.
void collectWaitingOutput(HANDLE pipe, CommandOutput& output) {
    while (!output.peekFailed && !output.readFailed) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) {
            output.peekFailed = true;
            return;
        }
        if (waiting == 0) return;
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, chunk, waiting < sizeof chunk ? waiting : DWORD(sizeof chunk), &got, nullptr)) {
            output.readFailed = true;
            return;
        }
        size_t room = kOutputBufferSize - output.kept;
        size_t taken = got < room ? got : room;
        std::memcpy(output.head + output.kept, chunk, taken);
        output.kept += taken;
        output.total += got;
    }
}

// Waits for the process up to the time-out while collecting its output; the last wait's result.
DWORD waitCollectingOutput(HANDLE process, HANDLE pipe, CommandOutput& output) {
    const ULONGLONG deadline = GetTickCount64() + kCommandTimeoutMs;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        DWORD slice = now >= deadline ? 0
                                      : static_cast<DWORD>(deadline - now < kOutputPollMs ? deadline - now
                                                                                          : kOutputPollMs);
        DWORD result = WaitForSingleObject(process, slice);
        collectWaitingOutput(pipe, output);
        if (result != WAIT_TIMEOUT || slice == 0) return result;
    }
}

// The second line of the first 49 bytes: 0 with the line in `value`, 0 leaving it alone when
// there is no line feed, -6 when the line is empty once its trailing blanks are gone.
int takeSecondLine(char (&head)[kOutputBufferSize], std::string& value) {
    head[kOutputBufferSize - 1] = '\0';
    const char* lineFeed = std::strchr(head, '\n');
    if (!lineFeed) return 0;
    const char* begin = lineFeed + 1;
    const char* end = begin + std::strcspn(begin, "\r\n");
    while (end > begin && end[-1] == ' ') --end;
    if (end == begin) return -6;
    value.assign(begin, end);
    return 0;
}

}  // namespace

namespace internal {

std::string CommandOutputCache::get(std::string const& command, const wchar_t* program) {
    auto held = lock_.lockExclusive();
    if (value_.empty() && SystemUtils::executeDeviceCMD(program, command, value_) != 0) value_ = "unknown";
    return value_;
}

}  // namespace internal

int SystemUtils::executeDeviceCMD(std::string const& command, std::string& output) {
    return executeDeviceCMD(nullptr, command, output);
}

int SystemUtils::executeDeviceCMD(const wchar_t* program, std::string const& command, std::string& output) {
    if (command.empty()) return -1;
    std::wstring commandLine = toWideString(command);
    OutputPipe pipe;
    if (!makeOutputPipe(pipe)) return -1;
    win::UniqueHandle input = emptyInput();
    if (!input) return -1;
    InheritedHandles inherited(input.get(), pipe.write.get());
    if (!inherited.get()) return -1;

    STARTUPINFOEXW startup{};
    GetStartupInfoW(&startup.StartupInfo);
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = pipe.write.get();
    startup.StartupInfo.hStdError = pipe.write.get();
    startup.lpAttributeList = inherited.get();
    PROCESS_INFORMATION started{};
    commandLine.push_back(L'\0');  // CreateProcessW may write into the command line
    // Suspended until it is in the job, so that nothing it starts escapes it.
    if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &startup.StartupInfo, &started))
        return -2;
    win::UniqueHandle process(started.hProcess);
    win::UniqueHandle thread(started.hThread);
    // Windows before 8 puts no job inside another: where this process is in a job already, the
    // command runs outside one, and only the command itself is ended on a time-out.
    win::UniqueHandle job = killOnCloseJob();
    if (job && !AssignProcessToJobObject(job.get(), process.get())) job.reset();
    ResumeThread(thread.get());

    CommandOutput collected;
    DWORD waitResult = waitCollectingOutput(process.get(), pipe.read.get(), collected);
    if (waitResult != WAIT_OBJECT_0) {
        ORVANI_LOG(DMQ_LOG_ERROR, "WaitForSingleObject code: " << static_cast<unsigned long>(waitResult));
        if (job)
            TerminateJobObject(job.get(), ERROR_TIMEOUT);
        else
            TerminateProcess(process.get(), ERROR_TIMEOUT);
        return -3;
    }
    if (collected.readFailed) return -5;
    if (collected.total == 0) return -4;
    return takeSecondLine(collected.head, output);
}

std::string SystemUtils::getDeviceManufacturer() {
    static internal::CommandOutputCache manufacturer;
    return manufacturer.get("wmic computersystem get manufacturer", systemQueryTool().c_str());
}

std::string SystemUtils::getDeviceModel() {
    static internal::CommandOutputCache model;
    return model.get("wmic computersystem get Model", systemQueryTool().c_str());
}

// --- Modules and processes ---

namespace {

// The caller releases the copy with free(), as the exported function promises.
struct FreeWithCrt {
    void operator()(void* memory) const noexcept {
        std::free(memory);  // NOLINT(cppcoreguidelines-no-malloc)
    }
};
using UniqueSid = std::unique_ptr<void, FreeWithCrt>;

}  // namespace

std::wstring SystemUtils::GetDLLName(HINSTANCE module) {
    std::wstring path = win::modulePath(module);
    size_t lastBackslash = path.rfind(L'\\');
    return lastBackslash == std::wstring::npos ? path : path.substr(lastBackslash + 1);
}

std::wstring SystemUtils::GetDllDirectoryPath(HINSTANCE module) {
    std::wstring path = win::modulePath(module);
    size_t lastBackslash = path.rfind(L'\\');
    return lastBackslash == std::wstring::npos ? path : path.substr(0, lastBackslash);
}

std::wstring SystemUtils::getProcessNameByPID(unsigned long processId) {
    static const win::SystemFunction<decltype(::GetModuleFileNameExW)> getModuleFileName(
        L"psapi.dll", "GetModuleFileNameExW");
    win::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process || !getModuleFileName) return L"Unknown";
    std::wstring path = win::readWholePath([&process](wchar_t* buffer, DWORD size) {
        return getModuleFileName.get()(process.get(), nullptr, buffer, size);
    });
    return path.empty() ? L"Unknown" : path;
}

std::vector<unsigned long> SystemUtils::getProcessIDByName(std::wstring name, bool sameUserOnly) {
    std::vector<unsigned long> found;
    UniqueSid ownUser;
    if (sameUserOnly) {
        ownUser.reset(getUserSIDByProcessID(GetCurrentProcessId()));
        if (!ownUser) return found;
    }
    win::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (name != entry.szExeFile) continue;
        if (sameUserOnly) {
            UniqueSid user(getUserSIDByProcessID(entry.th32ProcessID));
            if (!user || !EqualSid(user.get(), ownUser.get())) continue;
        }
        found.push_back(entry.th32ProcessID);
    }
    return found;
}

void* SystemUtils::getUserSIDByProcessID(unsigned long processId) {
    win::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) return nullptr;
    win::UniqueHandle token;
    if (!OpenProcessToken(process.get(), TOKEN_READ, token.receive())) return nullptr;
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size < sizeof(TOKEN_USER)) return nullptr;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return nullptr;
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid)) return nullptr;
    DWORD sidLength = GetLengthSid(sid);
    UniqueSid copy(std::malloc(sidLength));  // NOLINT(cppcoreguidelines-no-malloc): released by free()
    if (!copy || !CopySid(sidLength, copy.get(), sid)) return nullptr;
    return copy.release();
}

// --- The executable's version block ---

namespace {

std::vector<BYTE> readOwnVersionBlock() {
    static const win::SystemFunction<decltype(::GetFileVersionInfoSizeW)> getSize(L"version.dll",
                                                                                  "GetFileVersionInfoSizeW");
    static const win::SystemFunction<decltype(::GetFileVersionInfoW)> getInfo(L"version.dll",
                                                                              "GetFileVersionInfoW");
    if (!getSize || !getInfo) return std::vector<BYTE>();
    std::wstring path = win::modulePath(nullptr);
    DWORD ignored = 0;
    DWORD size = getSize.get()(path.c_str(), &ignored);
    if (size == 0) return std::vector<BYTE>();
    std::vector<BYTE> block(size);
    if (!getInfo.get()(path.c_str(), 0, size, block.data())) return std::vector<BYTE>();
    return block;
}

bool queryVersionValue(std::vector<BYTE>& block, const wchar_t* subBlock, void** value, UINT* length) {
    static const win::SystemFunction<decltype(::VerQueryValueW)> query(L"version.dll", "VerQueryValueW");
    return query && query.get()(block.data(), subBlock, value, length) && *value != nullptr;
}

std::wstring fourHexDigits(WORD value) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text(4, L'0');
    for (int i = 3; i >= 0; --i, value = static_cast<WORD>(value >> 4))
        text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// The string of that name for the first language and code page of the block that has it.
bool findVersionString(std::vector<BYTE>& block, const wchar_t* name, std::wstring& text) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* translations = nullptr;
    UINT bytes = 0;
    if (!queryVersionValue(block, L"\\VarFileInfo\\Translation", &translations, &bytes)) return false;
    for (UINT i = 0; i < bytes / sizeof(Translation); ++i) {
        Translation const& pair = static_cast<Translation const*>(translations)[i];
        std::wstring subBlock = L"\\StringFileInfo\\" + fourHexDigits(pair.language) +
                                fourHexDigits(pair.codePage) + L"\\" + name;
        void* value = nullptr;
        UINT length = 0;
        if (!queryVersionValue(block, subBlock.c_str(), &value, &length)) continue;
        // Bounded by the length the block gives, so a string without its terminator is not
        // read past the block's end.
        const wchar_t* characters = static_cast<const wchar_t*>(value);
        text.assign(characters, at_str_len(characters, length));
        return true;
    }
    return false;
}

}  // namespace

std::wstring SystemUtils::getOrvaniAppID() { return L"5B1C0E7A-93D2-4C61-8F0B-2A6E4D9C3F17"; }

std::wstring SystemUtils::getOrvaniComment() {
    std::vector<BYTE> block = readOwnVersionBlock();
    std::wstring comment;
    if (!block.empty()) findVersionString(block, L"Comments", comment);
    return comment;
}

OrvaniVersion SystemUtils::getOrvaniVersion() {
    OrvaniVersion version{0, 0, 0, 0};
    std::vector<BYTE> block = readOwnVersionBlock();
    if (block.empty()) return version;
    void* fixed = nullptr;
    UINT length = 0;
    if (queryVersionValue(block, L"\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        VS_FIXEDFILEINFO const& info = *static_cast<VS_FIXEDFILEINFO const*>(fixed);
        version.major = HIWORD(info.dwProductVersionMS);
        version.minor = LOWORD(info.dwProductVersionMS);
        version.maintenance = HIWORD(info.dwProductVersionLS);
        version.build = LOWORD(info.dwProductVersionLS);
    }
    std::wstring specialBuild;
    if (findVersionString(block, L"SpecialBuild", specialBuild))
        version.build = static_cast<unsigned int>(toUnsignedLong(specialBuild));
    return version;
}

std::string SystemUtils::getInternetExplorerVersion() {
    const wchar_t kKey[] = L"SOFTWARE\\Microsoft\\Internet Explorer";
    const unsigned long kRead = KEY_READ;  // 0x20019
    std::wstring version =
        RegistryUtils::readRegistryKeyStringValue(HKEY_LOCAL_MACHINE, kKey, L"svcVersion", kRead);
    if (version.empty())
        version = RegistryUtils::readRegistryKeyStringValue(HKEY_LOCAL_MACHINE, kKey, L"Version", kRead);
    return toString(version);
}

bool SystemUtils::isTestMachine() {
    return caseInsensitiveStringCompare(getEnvVar(L"ORVANI_TEST_MACHINE"), L"TRUE") == 0;
}

// --- Environment ---

std::wstring SystemUtils::getEnvVar(std::wstring const& name) { return win::environmentVariable(name); }

std::wstring SystemUtils::getPathFromEnvVar(std::wstring const& name) {
    return pathFromEnvironment(name, win::kMaxPath);
}

// --- Network reachability ---

namespace {

const internal::ForwardTableSource* systemForwardTableSource() {
    static const win::SystemFunction<decltype(::GetIpForwardTable2)> fetch(L"iphlpapi.dll",
                                                                           "GetIpForwardTable2");
    static const win::SystemFunction<decltype(::FreeMibTable)> release(L"iphlpapi.dll", "FreeMibTable");
    static const internal::ForwardTableSource source{fetch.get(), release.get()};
    return &source;
}

struct TableFetchFailure {
    DWORD code;
    const char* message;
    bool endsWithFamilyFlag;
};

const TableFetchFailure kTableFetchFailures[] = {
    {ERROR_NOT_ENOUGH_MEMORY, "Unable to get IP Table - Not enough memory", false},
    {ERROR_NOT_SUPPORTED, "Unable to get IP Table - IM Mode not supported: ", true},
    {ERROR_INVALID_PARAMETER, "Unable to get IP Table - Invalid parameter specified", false},
    {ERROR_NOT_FOUND, "Unable to get IP Table - IP Table Empty", false},
};

}  // namespace

namespace internal {

Seam<ForwardTableSource const*> forwardTableSource{nullptr};

}  // namespace internal

// Named in the log records, so it lives in the library's namespace rather than a nameless one.
static bool checkIPForwardingTable(bool ipv6) {
    const internal::ForwardTableSource* source = internal::forwardTableSource.get();
    if (!source) source = systemForwardTableSource();
    static const win::SystemFunction<decltype(::inet_ntop)> addressToText(L"ws2_32.dll", "inet_ntop");

    const ADDRESS_FAMILY family = ipv6 ? AF_INET6 : AF_INET;
    PMIB_IPFORWARD_TABLE2 table = nullptr;
    DWORD code = source->fetch && source->release ? source->fetch(family, &table) : ERROR_PROC_NOT_FOUND;
    if (code != NO_ERROR) {
        for (TableFetchFailure const& failure : kTableFetchFailures) {
            if (failure.code != code) continue;
            if (failure.endsWithFamilyFlag)
                ORVANI_LOG(DMQ_LOG_ERROR, failure.message << (ipv6 ? 1 : 0));
            else
                ORVANI_LOG(DMQ_LOG_ERROR, failure.message);
        }
        return false;
    }
    // Released only after a fetch that succeeded: on failure `table` holds nothing of the system's.
    std::unique_ptr<MIB_IPFORWARD_TABLE2, VOID(WINAPI*)(PVOID)> owned(table, source->release);
    if (!table || !addressToText) return false;

    const char* unspecified = ipv6 ? "::" : "0.0.0.0";
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        SOCKADDR_INET const& destination = table->Table[i].DestinationPrefix.Prefix;
        const void* address = ipv6 ? static_cast<const void*>(&destination.Ipv6.sin6_addr)
                                   : static_cast<const void*>(&destination.Ipv4.sin_addr);
        const USHORT port = ipv6 ? destination.Ipv6.sin6_port : destination.Ipv4.sin_port;
        char text[65] = {};
        // An address that can't be written as text is no default route.
        if (!addressToText.get()(family, const_cast<void*>(address), text, ipv6 ? 65 : 22)) continue;
        if (NLXCoreUtils::caseInsensitiveStringEquals(text, unspecified) && port == 0) return true;
    }
    return false;
}

bool SystemUtils::isNetworkConnectionAvailable() {
    bool available = checkIPForwardingTable(false) || checkIPForwardingTable(true);
    ORVANI_LOG(DMQ_LOG_INFO, "NetworkConnectionAvailable = " << (available ? 1 : 0));
    return available;
}

bool SystemUtils::isNetworkConnectionAvailable(std::wstring ipAddressingMode) {
    bool ipv6Wanted = !ipAddressingMode.empty() &&
                      (NLXCoreUtils::caseInsensitiveStringEquals(ipAddressingMode, L"IPV6_ONLY") ||
                       NLXCoreUtils::caseInsensitiveStringEquals(ipAddressingMode, L"Dual_Stack"));
    if (checkIPForwardingTable(false)) return true;
    if (!ipv6Wanted) return false;
    ORVANI_LOG(DMQ_LOG_INFO, "IPv4 Forwarding Table has no valid gateway route, trying IPv6");
    return checkIPForwardingTable(true);
}

// --- DPI awareness ---

namespace {

bool dpiAwarenessSwitchedOff() {
    return NLXCoreUtils::caseInsensitiveStringEquals(readBootstrapProperty("EnableDPIAware"), "false");
}

}  // namespace

// Named in the log records, like checkIPForwardingTable.
static long setDPIAwarenessOnWin8Point1(bool aware, bool perMonitor) {
    win::UniqueModule shcore(win::loadSystemModule(L"Shcore.dll"));
    if (!shcore) return E_FAIL;
    using SetProcessDpiAwarenessFunction = HRESULT(WINAPI*)(int);
    auto setAwareness = reinterpret_cast<SetProcessDpiAwarenessFunction>(
        reinterpret_cast<void*>(GetProcAddress(shcore.get(), "SetProcessDpiAwareness")));
    if (!setAwareness) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Failed to GetProcAddress for SetProcessDpiAwareness: "
                                      << static_cast<unsigned long>(GetLastError()));
        return E_FAIL;
    }
    const int kUnaware = 0, kSystemAware = 1, kPerMonitorAware = 2;
    HRESULT result = setAwareness(!aware ? kUnaware : perMonitor ? kPerMonitorAware : kSystemAware);
    if (FAILED(result))
        ORVANI_LOG(DMQ_LOG_ERROR, "Failed to set process as DPI awareness: " << (aware ? 1 : 0) << " error: "
                                                                             << static_cast<long>(result));
    return result;
}

static long setDPIAwarenessOnWin7() {
    if (!SetProcessDPIAware()) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Failed to set process as DPI aware.");
        return E_FAIL;
    }
    return 0;
}

static bool isWindows8Point1OrLater() {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = 6;
    wanted.dwMinorVersion = 3;
    wanted.wServicePackMajor = 0;
    DWORDLONG condition = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              condition) != FALSE;
}

long SystemUtils::setDpiAwareness() {
    bool switchedOff = dpiAwarenessSwitchedOff();
    bool newerWindows = isWindows8Point1OrLater();
    if (newerWindows) return setDPIAwarenessOnWin8Point1(!switchedOff, true);
    return switchedOff ? 0 : setDPIAwarenessOnWin7();
}

bool SystemUtils::isPerMonitorDPI() { return !dpiAwarenessSwitchedOff(); }

long SystemUtils::enableNonClientDpiScaling(HWND window) {
    win::UniqueModule user32(win::loadSystemModule(L"user32.dll"));
    if (!user32) return E_FAIL;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    auto enableScaling = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32.get(), "EnableNonClientDpiScaling")));
    if (!enableScaling) return E_NOTIMPL;
    return enableScaling(window) ? 0 : E_FAIL;
}

// --- Language, sounds, DLL folder, restart ---

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\..." or "\\server\share\..." (with the long-path and device forms): a path that names its
// volume and its place on it, whatever the current drive and folder.
bool isFullyQualified(std::wstring const& path) {
    bool const drive = path.size() >= 3 && path[1] == L':' && isSeparator(path[2]) &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    bool const unc =
        path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
    return drive || unc;
}

// The volume of a fully qualified path: "C:", or "\\server\share".
std::wstring volumeOf(std::wstring const& path) {
    if (!isSeparator(path[0])) return path.substr(0, 2);
    size_t const serverEnd = path.find_first_of(L"\\/", 2);
    if (serverEnd == std::wstring::npos) return path;
    return path.substr(0, path.find_first_of(L"\\/", serverEnd + 1));
}

// Whether a resolved folder lies on a volume: a drive or a server's share, also behind the
// long-path and device prefixes ("\\?\C:\...", "\\.\UNC\server\share\..."). A device, which
// GetFullPathNameW makes of "NUL" or "sub\CON.dll" ("\\.\CON", in the folder "\\.\"), a
// namespace's root ("\\?\") and what else lies in a namespace (a pipe, a volume by its
// identifier) are none.
bool liesOnAVolume(std::wstring const& folder) {
    bool const prefixed = folder.size() >= 4 && isSeparator(folder[0]) && isSeparator(folder[1]) &&
                          (folder[2] == L'?' || folder[2] == L'.') && isSeparator(folder[3]);
    if (!prefixed) return isFullyQualified(folder);
    std::wstring const rest = folder.substr(4);
    bool const share = rest.size() >= 4 && _wcsnicmp(rest.c_str(), L"UNC", 3) == 0 && isSeparator(rest[3]);
    std::wstring const inner = share ? L"\\\\" + rest.substr(4) : rest;
    return isFullyQualified(inner) && !(inner.size() >= 3 && (inner[2] == L'?' || inner[2] == L'.'));
}

// The folder, with its trailing backslash, that holds the file `path` names: a relative path
// lies in the installation directory and a path from the root ("\sub\lib.dll") on its volume,
// never on the current drive or in the current folder, where anyone may have put a DLL. "."
// and ".." are resolved. Empty when there is no such folder: an empty text, one with a NUL
// (which the system would cut there), a path relative to a drive's current folder
// ("C:lib.dll"), one longer than the system takes, one that names a device or a namespace
// rather than a file on a volume, or a relative path without a known installation directory.
std::wstring dllFolderOf(std::wstring const& path, std::wstring const& installation) {
    if (path.empty() || !win::reachesWin32Whole(path)) return std::wstring();
    std::wstring anchored;
    if (isFullyQualified(path)) {
        anchored = path;
    } else if (path.size() >= 2 && path[1] == L':') {
        return std::wstring();
    } else {
        if (!isFullyQualified(installation)) return std::wstring();
        anchored = isSeparator(path[0]) ? volumeOf(installation) + path : installation + L"\\" + path;
    }
    std::wstring const full = win::readWholePath([&anchored](wchar_t* buffer, DWORD size) {
        DWORD const length = GetFullPathNameW(anchored.c_str(), size, buffer, nullptr);
        // A result that does not fit comes back as the size it needs, which is larger.
        return length < size ? length : size;
    });
    size_t const lastSeparator = full.find_last_of(L"\\/");
    if (lastSeparator == std::wstring::npos) return std::wstring();
    std::wstring folder = full.substr(0, lastSeparator + 1);
    return liesOnAVolume(folder) ? folder : std::wstring();
}

}  // namespace

unsigned short SystemUtils::getLanguageId() {
    int configured = NLXCoreUtils::toInt(readBootstrapProperty("UseLanguageID"), 0);
    if (configured != 0) return static_cast<unsigned short>(static_cast<unsigned int>(configured) & 0xFFFFu);
    return GetUserDefaultLangID();
}

bool SystemUtils::isRtlLanguage(unsigned short langId) { return SpellCheck::isRtlLanguage(langId); }

void SystemUtils::playSystemSound(std::wstring const& name) {
    static const win::SystemFunction<decltype(::PlaySoundW)> playSound(L"winmm.dll", "PlaySoundW");
    if (playSound) playSound.get()(name.c_str(), nullptr, SND_ASYNC);
}

void SystemUtils::addDllSearchPath(std::wstring const& path) {
    std::wstring const folder = dllFolderOf(path, FileUtils::getInstallationDirectory());
    if (!folder.empty()) SetDllDirectoryW(folder.c_str());
}

void SystemUtils::TriggerRestartProcess() {
    std::wstring executable = win::modulePath(nullptr);
    if (executable.empty()) return;
    // Always quoted: an unquoted path with a blank lets the system's search start another
    // program ("C:\Program.exe" for "C:\Program Files\...").
    std::wstring commandLine = L"\"" + executable + L"\" -restart true -triggerpid " +
                               std::to_wstring(static_cast<unsigned long>(GetCurrentProcessId()));
    ORVANI_LOG(DMQ_LOG_INFO, "Create New Instance with cmdline: " << toString(commandLine));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    commandLine.push_back(L'\0');  // CreateProcessW may write into the command line
    if (CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &started)) {
        win::UniqueHandle process(started.hProcess);
        win::UniqueHandle thread(started.hThread);
    }
}

}  // namespace orvaniutils
