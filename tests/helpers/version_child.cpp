// Prints what SystemUtils reads from this executable's own version block, to the file named by
// its one argument: "<major>.<minor>.<maintenance>.<build>", a line feed, then the comment
// (UTF-8). Built several times with different version resources (version_child.rc).
#include <windows.h>

#include <fstream>
#include <string>

#include "orvaniutils/systemutils.h"
#include "orvaniutils/textutils.h"
#include "win/scopedhandle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    orvaniutils::OrvaniVersion version = orvaniutils::SystemUtils::getOrvaniVersion();
    std::string report = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                         std::to_string(version.maintenance) + "." + std::to_string(version.build) + "\n" +
                         orvaniutils::toString(orvaniutils::SystemUtils::getOrvaniComment());
    orvaniutils::win::UniqueHandle file(
        CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(file.get(), report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
    return ok ? 0 : 1;
}
