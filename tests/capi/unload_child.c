/* Loads OrvaniUtils.dll at run time, has a worker thread call the C interface (so that the
 * thread holds the strings the library keeps for it), unloads the library while the worker
 * still runs, then lets the worker end: neither the unloading nor the ending thread may touch
 * what the unloaded library left. Exit code 0 when all went well. */
#include <windows.h>

#include "orvaniutils/c/textutils.h"

typedef OuStatus*(OU_CALL* TrimFunction)(char const*, size_t, char*, size_t, size_t*);
typedef void(OU_CALL* ReleaseFunction)(OuStatus*);

static TrimFunction trim;
static ReleaseFunction releaseStatus;
static HANDLE called;
static HANDLE mayEnd;
static volatile LONG calledWell;

static DWORD WINAPI worker(void* unused) {
    char buffer[16];
    size_t length = 0;
    OuStatus* status = trim("  kept  ", 8, buffer, sizeof buffer, &length);
    (void)unused;
    calledWell = status == NULL && length == 4;
    releaseStatus(status);
    SetEvent(called);
    WaitForSingleObject(mayEnd, 30000);
    return 0;
}

int main(void) {
    HMODULE library = LoadLibraryW(L"OrvaniUtils.dll");
    HANDLE thread;
    int result = 0;
    if (!library) return 2;
    trim = (TrimFunction)(void (*)(void))GetProcAddress(library, "ou_trim_u8");
    releaseStatus = (ReleaseFunction)(void (*)(void))GetProcAddress(library, "ou_Status_Release");
    if (!trim || !releaseStatus) return 3;
    called = CreateEventW(NULL, TRUE, FALSE, NULL);
    mayEnd = CreateEventW(NULL, TRUE, FALSE, NULL);
    thread = CreateThread(NULL, 0, worker, NULL, 0, NULL);
    if (!called || !mayEnd || !thread) return 4;
    if (WaitForSingleObject(called, 30000) != WAIT_OBJECT_0 || !calledWell) result = 5;
    /* By hand, deliberately: the unloading while the worker runs is what is checked. */
    if (!FreeLibrary(library)) result = 6;
    SetEvent(mayEnd);
    if (WaitForSingleObject(thread, 30000) != WAIT_OBJECT_0) result = 7;
    CloseHandle(thread);
    CloseHandle(called);
    CloseHandle(mayEnd);
    return result;
}
