// Facts and settings of the system and the process: the Windows version, memory use, other
// processes, the executable's version block, the environment, network reachability, DPI
// awareness, the user-interface language, sounds, the DLL search folder and restarting.
//
// Nothing here throws except getPathFromEnvVar; failures come back as the sentinel each
// function names. Every function runs on the caller's thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "orvaniutils/export.h"

namespace orvaniutils {

// The Windows versions the client tells apart. The numbering is part of the interface.
enum WIN_OSVERSION {
    WIN_UNDEFINED = 0,
    WIN_32S = 1,
    WIN_NT4 = 2,
    WIN_95 = 3,
    WIN_98 = 4,
    WIN_ME = 5,
    WIN_2000 = 6,
    WIN_XP = 7,
    WIN_2003 = 8,
    WIN_VISTA = 9,
    WIN_7 = 10,
    WIN_8 = 11
};

// The product version of the client's executable; all zeros when its version block can't be
// read. `build` is the number in the "SpecialBuild" string when the executable has one.
struct OrvaniVersion {
    unsigned int major;
    unsigned int minor;
    unsigned int maintenance;
    unsigned int build;
};

namespace internal {
class CommandOutputCache;
}

class ORVANIUTILS_API SystemUtils {
public:
    SystemUtils() = delete;

    // --- System and process facts ---

    // Chosen by platform, major and minor version only: an NT system reporting 10.0 gives
    // WIN_VISTA and one reporting 6.3 gives WIN_8.
    static WIN_OSVERSION GetOSVersion();
    // The working set and the private (committed) bytes of this process in whole kilobytes,
    // as decimal digits. Both outputs are assigned; they are left alone when the system can't
    // tell.
    static void getMemoryUsage(std::wstring& workingSetKb, std::wstring& privateKb);
    // Runs the command line (UTF-8; found by the system's search rules), waits up to 3 seconds
    // and keeps the second line of the first 49 bytes of its output, trailing blanks removed.
    // The command reads an empty input and inherits no handle but its output's; it and every
    // process it starts are ended by the time the call returns.
    //    0  ran; `output` holds that line, or is untouched when the output has no line feed
    //   -1  empty command, or the pipe could not be made
    //   -2  the process could not be started
    //   -3  the process did not end within 3 seconds (or the wait failed)
    //   -4  the process ended without any output
    //   -5  reading its output failed
    //   -6  the second line is empty or only blanks
    // `output` is assigned only with result 0.
    static int executeDeviceCMD(std::string const& command, std::string& output);
    // The computer's manufacturer and model from the system's management query tool (the system
    // folder's, never one the search would find first), worked out once per process; "unknown"
    // when the query failed.
    static std::string getDeviceManufacturer();
    static std::string getDeviceModel();
    // The module's file name (after the last backslash) and folder (before it, no trailing
    // backslash); a null handle means the executable. Empty when the module is unknown.
    static std::wstring GetDLLName(HINSTANCE module);
    static std::wstring GetDllDirectoryPath(HINSTANCE module);
    // The full path of the process's executable, or "Unknown".
    static std::wstring getProcessNameByPID(unsigned long processId);
    // The processes whose executable file name is exactly `name` (case-sensitive), in the
    // system's snapshot order, this process included. With `sameUserOnly`, only those running
    // as this process's user; empty when this process's user can't be read.
    static std::vector<unsigned long> getProcessIDByName(std::wstring name, bool sameUserOnly);
    // A copy of the security identifier of the process's user, released by the caller with
    // free(); null when it can't be read.
    static void* getUserSIDByProcessID(unsigned long processId);
    static std::wstring getOrvaniAppID();
    // The "Comments" string of the executable's version block; empty when there is none.
    static std::wstring getOrvaniComment();
    static OrvaniVersion getOrvaniVersion();
    // ORVANI_TEST_MACHINE is "true" in any letter case.
    static bool isTestMachine();
    // The installed browser engine's version ("svcVersion", else "Version"); empty when
    // neither is there.
    static std::string getInternetExplorerVersion();

    // --- Environment ---

    // The variable's value; empty when it is unset or empty.
    static std::wstring getEnvVar(std::wstring const& name);
    // The variable's value; throws std::exception when it is longer than 260 characters.
    static std::wstring getPathFromEnvVar(std::wstring const& name);

    // --- Network reachability, from the routing tables alone ---

    // The IPv4 or, failing that, the IPv6 routing table holds a default route.
    static bool isNetworkConnectionAvailable();
    // The IPv4 table holds a default route, or `ipAddressingMode` is "IPV6_ONLY" or
    // "Dual_Stack" (any letter case) and the IPv6 table holds one.
    static bool isNetworkConnectionAvailable(std::wstring ipAddressingMode);

    // --- Process settings ---

    // Sets the process's DPI awareness once at start-up, before any window exists: per-monitor
    // on Windows 8.1 and later, system-wide before, unaware on 8.1 and later when the bootstrap
    // switch "EnableDPIAware" is "false" (before 8.1 that switch leaves the default). The
    // system's result code; 0x80004005 when the system function is missing or fails.
    static long setDpiAwareness();
    // False only when "EnableDPIAware" is "false" (any letter case).
    static bool isPerMonitorDPI();
    // Turns on DPI scaling of the window's frame: 0, 0x80004001 on systems without it, or
    // 0x80004005.
    static long enableNonClientDpiScaling(HWND window);
    // The bootstrap switch "UseLanguageID" when it is a non-zero number (its low 16 bits),
    // otherwise the user's default language.
    static unsigned short getLanguageId();
    static bool isRtlLanguage(unsigned short langId);
    // Plays the system sound of that alias, or the sound file of that name, without waiting.
    static void playSystemSound(std::wstring const& name);
    // Makes the folder of `path` the process's extra DLL folder (replacing one set before), in
    // full and with a trailing backslash. A relative path is taken relative to the installation
    // directory and a path from the root ("\plugins\x.dll") on its volume, never on the
    // current drive or in the current folder; "." and ".." are resolved. A path that gives no
    // such folder (empty, holding a NUL, relative to a drive's current folder as "C:x.dll",
    // longer than any path, a device name as "NUL" or "sub\CON.dll", a namespace's root as
    // "\\?\") changes nothing.
    static void addDllSearchPath(std::wstring const& path);
    // Starts a new instance of this executable with the options "-restart true -triggerpid"
    // and this process's identifier. This process goes on running.
    static void TriggerRestartProcess();

private:
    friend class internal::CommandOutputCache;
    // executeDeviceCMD with the program named by its full path, which no search replaces; the
    // command line goes to it as it is. A null program is found by the search.
    static int executeDeviceCMD(const wchar_t* program, std::string const& command, std::string& output);
};

}  // namespace orvaniutils
