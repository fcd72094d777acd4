// Leaves the thread pool busy and returns from main at once: the process must end anyway.
#include <windows.h>

#include <cstdio>

#include "NLXCoreUtils.h"
#include "support/testsupport.h"

int main() {
    for (int i = 0; i < 64; ++i) NLXCoreUtils::ThreadUtils::runInThreadPool([] { Sleep(500); }, "sleeper");
    Sleep(50);  // let some of them start
    std::printf("%s\n", testsupport::kFinalStepLine);
    std::fflush(stdout);
    return 0;
}
