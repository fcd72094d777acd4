/* One fresh process's load time of a set of DLLs. Plain C on kernel32 alone, linked statically,
 * so nothing of the C++ runtime is in the process before the timed load.
 *
 *   loadtime_probe.exe <dll>...   loads the DLLs in order and prints the microseconds taken,
 *                                 then the file names of every module the load brought in
 *                                 from the probe's own folder (the DLLs beside the program).
 */
#include <windows.h>

#include <psapi.h>
#include <stdio.h>
#include <wchar.h>

static size_t folderLength(wchar_t const* path) {
    wchar_t const* slash = wcsrchr(path, L'\\');
    return slash == NULL ? 0 : (size_t)(slash - path) + 1;
}

int wmain(int argc, wchar_t** argv) {
    LARGE_INTEGER frequency, start, end;
    wchar_t probe[MAX_PATH];
    HMODULE modules[512];
    DWORD needed = 0;
    DWORD count;
    DWORD i;
    size_t probeFolder;

    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int arg = 1; arg < argc; ++arg) {
        if (LoadLibraryW(argv[arg]) == NULL) {
            fwprintf(stderr, L"cannot load %ls (error %lu)\n", argv[arg], GetLastError());
            return 1;
        }
    }
    QueryPerformanceCounter(&end);
    wprintf(L"%.1f\n", (double)(end.QuadPart - start.QuadPart) * 1e6 / (double)frequency.QuadPart);

    GetModuleFileNameW(NULL, probe, MAX_PATH);
    probeFolder = folderLength(probe);
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &needed)) return 0;
    count = needed / sizeof modules[0];
    for (i = 0; i < count; ++i) {
        wchar_t path[MAX_PATH];
        if (modules[i] == GetModuleHandleW(NULL)) continue;
        if (GetModuleFileNameW(modules[i], path, MAX_PATH) == 0) continue;
        if (folderLength(path) == probeFolder && _wcsnicmp(path, probe, probeFolder) == 0)
            wprintf(L"%ls\n", path + probeFolder);
    }
    return 0;
}
