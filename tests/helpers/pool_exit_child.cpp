// Leaves the thread pool busy and returns from main at once: the process must end anyway.
#include <windows.h>

#include "NLXCoreUtils.h"

int main() {
    for (int i = 0; i < 64; ++i) NLXCoreUtils::ThreadUtils::runInThreadPool([] { Sleep(500); }, "sleeper");
    Sleep(50);  // let some of them start
    return 0;
}
