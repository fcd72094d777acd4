// Plays a client installed in the given folder that starts OpenSSL and libcurl and parses an
// HTML text, with the library loaded at run time from that folder (this program itself lives
// elsewhere: Wine starts no program from a folder past 260 characters). It writes one line per
// library that the first uses loaded, "<name> <0|1>", 1 when it came from the installation
// folder, and "started <0|1>" for FipsUtils::StartCurlAndSSL.
//
//     installation_folder_child <installation folder> <result file>
//
// Exits with 0 once the result file is written, 2 on bad arguments, 3 when the library does
// not load, 4 when an entry point is missing.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "orvaniutils/fipsutils.h"
#include "orvaniutils/htmlimgutils.h"
#include "win/modulepath.h"

namespace {

template <class Function>
bool lookUp(HMODULE module, Function& function, const char* name) {
    // Through void (*)(), which every function pointer type may be cast to and from.
    function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

// Whether the loaded DLL of that name is the one in the folder.
bool loadedFrom(std::wstring const& folder, const wchar_t* dll) {
    HMODULE const module = GetModuleHandleW(dll);
    return module != nullptr && orvaniutils::win::modulePath(module) == folder + L"\\" + dll;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    std::wstring const folder = argv[1];
    HMODULE const library =
        LoadLibraryExW((folder + L"\\OrvaniUtils.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) return 3;
    decltype(&orvaniutils::FipsUtils::StartCurlAndSSL) startCurlAndSsl = nullptr;
    decltype(&orvaniutils::HtmlImgUtils::updateSourceToValue) updateSource = nullptr;
    if (!lookUp(library, startCurlAndSsl, "_ZN11orvaniutils9FipsUtils15StartCurlAndSSLEv") ||
        !lookUp(library, updateSource,
                "_ZN11orvaniutils12HtmlImgUtils19updateSourceToValueERKNSt7__cxx1112basic_stringIcSt11char_"
                "traitsIcESaIcEEES8_"))
        return 4;

    bool const started = startCurlAndSsl();
    updateSource("<html><body><img src=\"a.png\"></body></html>", "b.png");

    std::unique_ptr<FILE, int (*)(FILE*)> result(_wfopen(argv[2], L"wb"), &std::fclose);
    if (!result) return 2;
    std::fprintf(result.get(), "started %d\n", started ? 1 : 0);
    for (const wchar_t* dll : {L"libcrypto-3.dll", L"libssl-3.dll", L"libcurl-4.dll", L"libxml2-2.dll",
                               L"ZenloFips.dll", L"rozovidivid.dll"})
        std::fprintf(result.get(), "%ls %d\n", dll, loadedFrom(folder, dll) ? 1 : 0);
    return 0;
}
