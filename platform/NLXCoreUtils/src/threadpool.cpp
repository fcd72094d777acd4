#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>

#include "NLXCoreUtils.h"
#include "win/modulepath.h"

namespace NLXCoreUtils {

namespace {

struct Task {
    std::function<void()> work;
    std::string description;
};

void CALLBACK runTask(PTP_CALLBACK_INSTANCE, void* context) {
    std::unique_ptr<Task> task(static_cast<Task*>(context));
    try {
        if (task->work) task->work();
    } catch (std::exception const& e) {
        // A diagnostic on standard error: nothing is left to do when even that fails.
        (void)std::fprintf(stderr, "thread pool task '%s' failed: %s\n", task->description.c_str(), e.what());
    } catch (...) {
        (void)std::fprintf(stderr, "thread pool task '%s' failed\n", task->description.c_str());
    }
}

}  // namespace

void ThreadUtils::runInThreadPool(std::function<void()> work, std::string const& description) {
    auto task = std::make_unique<Task>(Task{std::move(work), description});
    // The system pool owns its threads, so nothing here has to be joined at process exit.
    // Naming this module as the callbacks' library keeps it loaded while a task is pending.
    TP_CALLBACK_ENVIRON environment;
    InitializeThreadpoolEnvironment(&environment);
    SetThreadpoolCallbackLibrary(&environment, orvaniutils::win::thisModule());
    if (TrySubmitThreadpoolCallback(runTask, task.get(), &environment))
        (void)task.release();  // runTask owns it now
    else
        (void)std::fprintf(stderr, "thread pool refused task '%s': error %lu\n", description.c_str(),
                           GetLastError());
    DestroyThreadpoolEnvironment(&environment);
}

}  // namespace NLXCoreUtils
