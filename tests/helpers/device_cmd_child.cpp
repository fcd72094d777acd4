// A command whose output the system tests choose, for the command runner of SystemUtils.
//   device_cmd_child print <hex bytes>          writes exactly those bytes to standard output
//   device_cmd_child sleep <ms> [<hex bytes>]    waits, then writes the bytes
//   device_cmd_child flood <count> <hex bytes>   writes the bytes, then <count> more bytes 'x'
//                                                (more than a pipe holds)
//   device_cmd_child count <file> <hex bytes>    appends one line to the file, then writes
//   device_cmd_child idle <ms>                   only waits (a process to find by name)
// Bytes are given in hexadecimal so that blanks, carriage returns and NULs reach the output
// untouched by command-line parsing.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string mode = argv[1];
    if (mode == "print") return writeOut(fromHex(argv[2])) ? 0 : 1;
    if (mode == "idle") {
        Sleep(static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10)));
        return 0;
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
    if (mode == "count") {
        HANDLE file = CreateFileA(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        DWORD written = 0;
        WriteFile(file, "run\n", 4, &written, nullptr);
        CloseHandle(file);
        return writeOut(fromHex(argv[3])) ? 0 : 1;
    }
    return 2;
}
