// A command whose output the system tests choose, for the command runner of SystemUtils.
//   device_cmd_child print <hex bytes>          writes exactly those bytes to standard output
//   device_cmd_child sleep <ms> [<hex bytes>]    waits, then writes the bytes
//   device_cmd_child flood <count> <hex bytes>   writes the bytes, then <count> more bytes 'x'
//                                                (more than a pipe holds)
//   device_cmd_child count <file> <hex bytes>    appends one line to the file, then writes
//   device_cmd_child idle <ms>                   only waits (a process to find by name)
//   device_cmd_child read <hex bytes>            reads its standard input to the end, then
//                                                writes the bytes
//   device_cmd_child family <file> <ms> <grandchild ms> [<hex bytes>]
//                                                starts "idle <grandchild ms>" (inheriting
//                                                nothing), writes both process identifiers to
//                                                the file, writes the bytes, then waits <ms>
//   device_cmd_child signal <handle value>       sets the event of that handle value, if it
//                                                has one, and writes a header and "done"
// Bytes are given in hexadecimal so that blanks, carriage returns and NULs reach the output
// untouched by command-line parsing.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/modulepath.h"
#include "win/scopedhandle.h"

namespace {

std::string fromHex(const char* hex) {
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        char pair[3] = {hex[i], hex[i + 1], '\0'};
        bytes += static_cast<char>(std::strtoul(pair, nullptr, 16));
    }
    return bytes;
}

bool writeOut(std::string const& bytes) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(bytes.size() - done < 65536 ? bytes.size() - done : 65536);
        if (!WriteFile(out, bytes.data() + done, chunk, &written, nullptr)) return false;
        done += written;
    }
    return true;
}

// The family mode: this process and a grandchild of the command runner's.
int family(const char* file, const char* ms, const char* grandchildMs, const char* hex) {
    std::wstring const self = orvaniutils::win::modulePath(nullptr);
    if (self.empty()) return 1;
    std::wstring commandLine = L"\"" + self + L"\" idle ";
    for (const char* digit = grandchildMs; *digit; ++digit) commandLine += static_cast<wchar_t>(*digit);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &started))
        return 1;
    orvaniutils::win::UniqueHandle grandchild(started.hProcess), grandchildThread(started.hThread);
    const std::string pids =
        std::to_string(GetCurrentProcessId()) + " " + std::to_string(started.dwProcessId) + "\n";
    orvaniutils::win::UniqueHandle out(
        CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!out || !WriteFile(out.get(), pids.data(), static_cast<DWORD>(pids.size()), &written, nullptr))
        return 1;
    out.reset();
    if (!writeOut(fromHex(hex))) return 1;
    Sleep(static_cast<DWORD>(std::strtoul(ms, nullptr, 10)));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string mode = argv[1];
    if (mode == "print") return writeOut(fromHex(argv[2])) ? 0 : 1;
    if (mode == "idle") {
        Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
        return 0;
    }
    if (mode == "read") {
        char ignored[4096];
        DWORD got = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), ignored, sizeof ignored, &got, nullptr) && got > 0) {
        }
        return writeOut(fromHex(argv[2])) ? 0 : 1;
    }
    if (mode == "signal") {
        SetEvent(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoul(argv[2], nullptr, 10))));
        return writeOut("Signal\ndone\n") ? 0 : 1;
    }
    if (mode == "sleep") {
        Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
        return argc > 3 && !writeOut(fromHex(argv[3])) ? 1 : 0;
    }
    if (argc < 4) return 2;
    if (mode == "flood") {
        if (!writeOut(fromHex(argv[3]))) return 1;
        return writeOut(std::string(std::strtoul(argv[2], nullptr, 10), 'x')) ? 0 : 1;
    }
    if (mode == "family" && argc >= 5) return family(argv[2], argv[3], argv[4], argc > 5 ? argv[5] : "");
    if (mode == "count") {
        orvaniutils::win::UniqueHandle file(CreateFileA(
            argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr));
        if (!file) return 1;
        DWORD written = 0;
        WriteFile(file.get(), "run\n", 4, &written, nullptr);
        return writeOut(fromHex(argv[3])) ? 0 : 1;
    }
    return 2;
}
