/* A program planted where the system's search finds it before the system's own: it leaves the
   marker "planted-ran.txt" beside itself and answers as the management query tool would, with
   "Planted Maker". Linked statically, so that it runs from whatever folder it is copied to. */
#include <windows.h>

int wmain(void) {
    static wchar_t path[32768];
    static const char answer[] = "Manufacturer\r\nPlanted Maker\r\n";
    DWORD written = 0;
    DWORD length = GetModuleFileNameW(NULL, path, 32768);
    while (length > 0 && path[length - 1] != L'\\') --length;
    if (length == 0 || length + 16 > 32768) return 1;
    lstrcpyW(path + length, L"planted-ran.txt");
    HANDLE marker =
        CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    if (marker == INVALID_HANDLE_VALUE) return 1;
    WriteFile(marker, "ran\n", 4, &written, NULL);
    CloseHandle(marker);
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), answer, sizeof answer - 1, &written, NULL);
    return 0;
}
