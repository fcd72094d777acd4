#include <windows.h>

// All state is built by static initialisation or on first use; the entry point has nothing
// to do, and must not, since it runs under the loader lock.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
