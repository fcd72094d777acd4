// The few Windows types and functions that the portable sources use, for the host-native
// fuzzing build. Text conversion goes through the portable converter, which gives the
// results of the system functions; what only a real Windows has (system messages, the
// process's command line) gives the answers of a system that has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "portableutf.h"

using BOOL = int;
using BYTE = unsigned char;
using BOOLEAN = unsigned char;
using WORD = unsigned short;
using DWORD = unsigned long;
using UINT = unsigned int;
using LONG = long;
using ULONG = unsigned long;
using ULONGLONG = unsigned long long;
using CHAR = char;
using WCHAR = wchar_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPCCH = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPCWCH = const wchar_t*;
using LPBOOL = BOOL*;
using PVOID = void*;
using LPVOID = void*;
using HANDLE = void*;
using HLOCAL = void*;
using SIZE_T = std::size_t;
using LCID = DWORD;
using LCTYPE = DWORD;

#define TRUE 1
#define FALSE 0
#define WINAPI
// Unsigned like the UINT code page it is compared with, so that the comparison mixes no signs.
#define CP_UTF8 65001u
#define ERROR_SUCCESS 0L
// The all-ones pointer, which is not null: a test for null alone does not catch it. The cast also
// keeps it out of constant expressions.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
// The primary language takes the low 10 bits and the sub-language the bits above: LANG_ENGLISH
// with SUBLANG_ENGLISH_UK is (2 << 10) | 9 = 0x809. The primary is not masked, so a value above
// 0x3FF would run into the sub-language.
#define MAKELANGID(primary, sub) ((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))
// The sort order goes above the 16 bits of the LANGID. Both are cut to a WORD first, so that a
// negative or too wide langId cannot spill into the sort bits; 0x409 with SORT_DEFAULT stays
// 0x409.
#define MAKELCID(langId, sort) \
    ((static_cast<DWORD>(static_cast<WORD>(sort)) << 16) | static_cast<DWORD>(static_cast<WORD>(langId)))
#define LANG_ENGLISH 0x09
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SUBLANG_ENGLISH_CAN 0x04
#define SORT_DEFAULT 0x0

// The size counts bytes and the capacity counts wide units. A failure shows only as the result 0;
// the last-error code stays as it was.
inline int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int size, LPWSTR output,
                               int capacity) {
    // Flags are refused, not ignored: the converter knows only the replacing behaviour, so a
    // caller that asked for strict decoding would otherwise get U+FFFD without notice.
    if (codePage != CP_UTF8 || flags != 0) return 0;
    // With size -1 the NUL is converted and counted: the bytes C3 A9 00 need 2 units. Capacity 0
    // returns that 2 and writes nothing; capacity 1 returns 0, although the first unit is already
    // in the output, so the buffer must not be used after a 0.
    return orvaniutils::portable::utf8ToUtf16Units(text, size, output, capacity);
}

inline int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH text, int size, LPSTR output, int capacity,
                               LPCCH defaultChar, LPBOOL usedDefault) {
    // For UTF-8 the system function too demands that both default-character arguments be null, so
    // a caller that passes one gets the same 0 here.
    if (codePage != CP_UTF8 || flags != 0 || defaultChar != nullptr || usedDefault != nullptr) return 0;
    // The capacity counts bytes here. The pair D83D DE00 joins to U+1F600 and needs the four bytes
    // F0 9F 98 80; with a capacity of 3 the result is 0.
    return orvaniutils::portable::utf16UnitsToUtf8(text, size, output, capacity);
}

// The C runtime's case-blind comparisons in the "C" locale fold only A to Z.
template <class Char>
int orvaniHostCompareIgnoringCase(const Char* a, const Char* b) {
    // Folding down rather than up decides the order of the characters between Z and a: '_' (95)
    // comes before 'A', which counts as 'a' (97).
    auto lower = [](Char c) { return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c; };
    // Nothing but a NUL or a difference stops the loop, so both texts must be non-null and
    // NUL-terminated.
    for (;; ++a, ++b) {
        Char const x = lower(*a), y = lower(*b);
        // A text that ends first differs here by its NUL, so neither pointer runs past its end:
        // "abc" against "AB" gives 'c' - 0 = 99. When the units are equal, x == 0 means that both
        // ended, and the result is 0.
        if (x != y || x == 0) return static_cast<int>(x) - static_cast<int>(y);
    }
}
inline int _stricmp(const char* a, const char* b) {
    // Read as unsigned, the byte 0xE9 is 233 and sorts after ASCII; as a signed char it would be
    // -23 and sort before it.
    return orvaniHostCompareIgnoringCase(reinterpret_cast<const unsigned char*>(a),
                                         reinterpret_cast<const unsigned char*>(b));
}
inline int _wcsicmp(const wchar_t* a, const wchar_t* b) { return orvaniHostCompareIgnoringCase(a, b); }

// No system messages here: the library's fallback text stands in.
inline DWORD FormatMessageW(DWORD, const void*, DWORD, DWORD, LPWSTR, DWORD, void*) { return 0; }
// The owners keep the caller's last-error code while they release.
inline DWORD& orvaniHostLastError() {
    // Each thread has its own code, as on Windows, and starts with 0, which is ERROR_SUCCESS. The
    // reference lets one function serve both the getter and the setter.
    thread_local DWORD lastError = 0;
    return lastError;
}
// Reading does not clear the code; it stays until the same thread sets another.
inline DWORD GetLastError() { return orvaniHostLastError(); }
inline void SetLastError(DWORD error) { orvaniHostLastError() = error; }

// The fuzz targets run no program with a command line of its own to read.
inline LPWSTR GetCommandLineW() {
    // Static, so that the pointer outlives the call, and not const, because LPWSTR is writable.
    // All callers share this one buffer and must leave it empty.
    static wchar_t empty[] = {0};
    return empty;
}

// What the library's owner headers (handles, modules, windows, GDI) and its window, process
// and file code name. The portable parsers reach none of it: a call ends the run, so a target
// that strays into the system shows at once.
[[noreturn]] inline void orvaniHostUnreachable(const char* function) {
    // The message goes out before the abort, because stderr is not buffered and abort need not
    // flush anything.
    std::fprintf(stderr, "host build: %s has no host implementation and must not be reached\n", function);
    std::abort();
}
// The parameter list comes with its own parentheses, so its commas do not split the macro's
// arguments. The body needs no return value because orvaniHostUnreachable never returns.
#define ORVANI_HOST_UNREACHABLE(Result, name, parameters) \
    inline Result WINAPI name parameters { orvaniHostUnreachable(#name); }

// Declared but never defined: each handle type is a pointer to a struct of its own, so the
// compiler rejects an HDC where an HWND belongs, and nothing can look inside.
struct HWND__;
struct HINSTANCE__;
struct HKEY__;
struct HDC__;
struct HHOOK__;
using HWND = HWND__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;
using HKEY = HKEY__*;
using HDC = HDC__*;
using HHOOK = HHOOK__*;
using HGDIOBJ = void*;
using HBRUSH = void*;
using HCURSOR = void*;
using HICON = void*;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using PDWORD_PTR = DWORD_PTR*;
using LPDWORD = DWORD*;
using FARPROC = void (*)();
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
// Only the first field of the real header, so its size and any offset computed from it do not hold
// here.
struct IMAGE_DOS_HEADER {
    WORD e_magic;
};
// LONG is plain long, which has 64 bits on many hosts but 32 on Windows, so code must not rely on
// the size of these structs.
struct SIZE {
    LONG cx, cy;
};
using LPSIZE = SIZE*;
// An object can be created and initialised on the host, but the lock functions below end the run.
struct SRWLOCK {
    void* Ptr;
};
using PSRWLOCK = SRWLOCK*;
struct CONDITION_VARIABLE {
    void* Ptr;
};
using PCONDITION_VARIABLE = CONDITION_VARIABLE*;
struct CRITICAL_SECTION {
    void* DebugInfo;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
// Left incomplete, so callers can pass a pointer along, or null, but cannot create one.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;
// On Windows this carries the last argument of CreateWindowExW to the window procedure.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
};
// The fields keep the Windows order, so positional initialisers still fit. On Windows cbSize must
// hold the size of the struct before registration.
struct WNDCLASSEXW {
    UINT cbSize, style;
    WNDPROC lpfnWndProc;
    int cbClsExtra, cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName, lpszClassName;
    HICON hIconSm;
};
// cbData counts bytes, not characters; for wide text that depends on the size of wchar_t.
struct COPYDATASTRUCT {
    std::uintptr_t dwData;
    DWORD cbData;
    PVOID lpData;
};

#define CALLBACK
// The count includes the terminating NUL, which leaves 259 characters for the path.
#define MAX_PATH 260
#define SRWLOCK_INIT \
    { nullptr }
#define CONDITION_VARIABLE_INIT \
    { nullptr }
// Where DWORD has 64 bits this is not the all-ones value, so compare with the name and not with
// ~0.
#define INFINITE 0xFFFFFFFF
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3)))
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(-1)))
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004
// On Windows this flag requires a size of 0 in VirtualFree.
#define MEM_RELEASE 0x00008000
#define GENERIC_WRITE 0x40000000L
#define CREATE_ALWAYS 2
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define MOVEFILE_WRITE_THROUGH 0x00000008
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define SMTO_ABORTIFHUNG 0x0002
// Equality is 2, not 0 as with _wcsicmp; CompareStringOrdinal keeps 0 for failure.
#define CSTR_EQUAL 2
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_IREADINGLAYOUT 0x00000070
#define WM_CLOSE 0x0010
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_DESTROY 0x0002
// The argument is evaluated twice, so it must have no side effects such as an increment.
#define IS_HIGH_SURROGATE(unit) ((unit) >= 0xD800 && (unit) <= 0xDBFF)
#define IS_LOW_SURROGATE(unit) ((unit) >= 0xDC00 && (unit) <= 0xDFFF)
#define WM_COPYDATA 0x004A

// The release functions end the run like the others, so an owner destroyed on the host must hold
// nothing that it would release.
ORVANI_HOST_UNREACHABLE(HLOCAL, LocalFree, (HLOCAL))
ORVANI_HOST_UNREACHABLE(SIZE_T, LocalSize, (HLOCAL))
ORVANI_HOST_UNREACHABLE(BOOL, CloseHandle, (HANDLE))
ORVANI_HOST_UNREACHABLE(UINT, GetSystemDirectoryW, (LPWSTR, UINT))
ORVANI_HOST_UNREACHABLE(HMODULE, LoadLibraryExW, (LPCWSTR, HANDLE, DWORD))
ORVANI_HOST_UNREACHABLE(FARPROC, GetProcAddress, (HMODULE, LPCSTR))
ORVANI_HOST_UNREACHABLE(BOOL, FreeLibrary, (HMODULE))
ORVANI_HOST_UNREACHABLE(BOOL, GetModuleHandleExW, (DWORD, LPCWSTR, HMODULE*))
ORVANI_HOST_UNREACHABLE(DWORD, GetModuleFileNameW, (HMODULE, LPWSTR, DWORD))
ORVANI_HOST_UNREACHABLE(BOOL, FindClose, (HANDLE))
ORVANI_HOST_UNREACHABLE(LONG, RegCloseKey, (HKEY))
ORVANI_HOST_UNREACHABLE(BOOL, DestroyWindow, (HWND))
ORVANI_HOST_UNREACHABLE(BOOL, UnhookWindowsHookEx, (HHOOK))
ORVANI_HOST_UNREACHABLE(BOOL, VirtualFree, (LPVOID, SIZE_T, DWORD))
ORVANI_HOST_UNREACHABLE(HDC, GetDC, (HWND))
ORVANI_HOST_UNREACHABLE(int, ReleaseDC, (HWND, HDC))
ORVANI_HOST_UNREACHABLE(HGDIOBJ, SelectObject, (HDC, HGDIOBJ))
ORVANI_HOST_UNREACHABLE(BOOL, DeleteObject, (HGDIOBJ))
ORVANI_HOST_UNREACHABLE(BOOL, DeleteDC, (HDC))
ORVANI_HOST_UNREACHABLE(BOOL, GetTextExtentPoint32W, (HDC, LPCWSTR, int, LPSIZE))
ORVANI_HOST_UNREACHABLE(BOOL, GetTextExtentExPointW, (HDC, LPCWSTR, int, int, int*, int*, LPSIZE))
ORVANI_HOST_UNREACHABLE(HANDLE, CreateFileW,
                        (LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE))
ORVANI_HOST_UNREACHABLE(BOOL, WriteFile, (HANDLE, const void*, DWORD, LPDWORD, LPOVERLAPPED))
ORVANI_HOST_UNREACHABLE(BOOL, FlushFileBuffers, (HANDLE))
ORVANI_HOST_UNREACHABLE(BOOL, MoveFileExW, (LPCWSTR, LPCWSTR, DWORD))
ORVANI_HOST_UNREACHABLE(BOOL, DeleteFileW, (LPCWSTR))
ORVANI_HOST_UNREACHABLE(HANDLE, GetCurrentProcess, ())
ORVANI_HOST_UNREACHABLE(DWORD, GetCurrentProcessId, ())
ORVANI_HOST_UNREACHABLE(HANDLE, OpenProcess, (DWORD, BOOL, DWORD))
ORVANI_HOST_UNREACHABLE(BOOL, QueryFullProcessImageNameW, (HANDLE, DWORD, LPWSTR, LPDWORD))
ORVANI_HOST_UNREACHABLE(HWND, GetDesktopWindow, ())
ORVANI_HOST_UNREACHABLE(HWND, FindWindowExW, (HWND, HWND, LPCWSTR, LPCWSTR))
ORVANI_HOST_UNREACHABLE(BOOL, IsWindow, (HWND))
ORVANI_HOST_UNREACHABLE(BOOL, InSendMessage, ())
ORVANI_HOST_UNREACHABLE(DWORD, GetWindowThreadProcessId, (HWND, LPDWORD))
ORVANI_HOST_UNREACHABLE(LRESULT, SendMessageTimeoutW, (HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR))
ORVANI_HOST_UNREACHABLE(BOOL, PostMessageW, (HWND, UINT, WPARAM, LPARAM))
ORVANI_HOST_UNREACHABLE(LRESULT, DefWindowProcW, (HWND, UINT, WPARAM, LPARAM))
ORVANI_HOST_UNREACHABLE(WORD, RegisterClassExW, (const WNDCLASSEXW*))
ORVANI_HOST_UNREACHABLE(HWND, CreateWindowExW,
                        (DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, void*, HINSTANCE, LPVOID))
ORVANI_HOST_UNREACHABLE(void, AcquireSRWLockExclusive, (PSRWLOCK))
ORVANI_HOST_UNREACHABLE(void, ReleaseSRWLockExclusive, (PSRWLOCK))
ORVANI_HOST_UNREACHABLE(void, AcquireSRWLockShared, (PSRWLOCK))
ORVANI_HOST_UNREACHABLE(void, ReleaseSRWLockShared, (PSRWLOCK))
ORVANI_HOST_UNREACHABLE(BOOLEAN, TryAcquireSRWLockExclusive, (PSRWLOCK))
ORVANI_HOST_UNREACHABLE(BOOLEAN, TryAcquireSRWLockShared, (PSRWLOCK))
ORVANI_HOST_UNREACHABLE(BOOL, SleepConditionVariableSRW, (PCONDITION_VARIABLE, PSRWLOCK, DWORD, ULONG))
ORVANI_HOST_UNREACHABLE(void, WakeConditionVariable, (PCONDITION_VARIABLE))
ORVANI_HOST_UNREACHABLE(void, WakeAllConditionVariable, (PCONDITION_VARIABLE))
ORVANI_HOST_UNREACHABLE(ULONGLONG, GetTickCount64, ())
ORVANI_HOST_UNREACHABLE(void, InitializeCriticalSection, (LPCRITICAL_SECTION))
ORVANI_HOST_UNREACHABLE(void, DeleteCriticalSection, (LPCRITICAL_SECTION))
ORVANI_HOST_UNREACHABLE(void, EnterCriticalSection, (LPCRITICAL_SECTION))
ORVANI_HOST_UNREACHABLE(BOOL, TryEnterCriticalSection, (LPCRITICAL_SECTION))
ORVANI_HOST_UNREACHABLE(void, LeaveCriticalSection, (LPCRITICAL_SECTION))
ORVANI_HOST_UNREACHABLE(BOOL, IsValidLocaleName, (LPCWSTR))
ORVANI_HOST_UNREACHABLE(LCID, LocaleNameToLCID, (LPCWSTR, DWORD))
ORVANI_HOST_UNREACHABLE(int, LCIDToLocaleName, (LCID, LPWSTR, int, DWORD))
ORVANI_HOST_UNREACHABLE(int, GetLocaleInfoW, (LCID, LCTYPE, LPWSTR, int))
ORVANI_HOST_UNREACHABLE(int, GetLocaleInfoEx, (LPCWSTR, LCTYPE, LPWSTR, int))
ORVANI_HOST_UNREACHABLE(LPWSTR*, CommandLineToArgvW, (LPCWSTR, int*))
ORVANI_HOST_UNREACHABLE(int, CompareStringOrdinal, (LPCWSTR, int, LPCWSTR, int, BOOL))
