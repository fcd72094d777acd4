#include "orvaniutils/exceptionhandlinghelper.h"

#include <objbase.h>
#include <objidl.h>
#include <windows.h>

#include <memory>

#include "exceptionhandlinghelper_internal.h"
#include "logging.h"
#include "win/delayload.h"

ORVANI_LOG_CATEGORY("exception-handling-helper");

namespace orvaniutils {

namespace {

// COM's global-options object and its interface.
const CLSID kGlobalOptionsClass = {
    0x0000034B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kGlobalOptionsInterface = {
    0x0000015B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The callback filter: set, exceptions in callbacks are swallowed.
const DWORD kCallbackFilter = 0x1;

// Gives up the reference through Release, because a COM object must not be deleted directly.
// unique_ptr calls this only for a non-null pointer, so no check is needed.
struct ReleaseComObject {
    void operator()(IUnknown* object) const noexcept { object->Release(); }
};

// What each policy asks of the COM option, and the texts of its records.
struct ComPolicy {
    ULONG_PTR optionValue;
    const char* optionName;
    const char* alreadyMessage;
};
// Indexed by the policy's numeric value, so the rows must stay in the order of the enumerators.
// Letting COM handle exceptions is what hides them, hence the "disabled" text beside
// COMGLB_EXCEPTION_HANDLE.
const ComPolicy kComPolicies[] = {
    {COMGLB_EXCEPTION_HANDLE, "COMGLB_EXCEPTION_HANDLE", "COM exceptions already disabled."},
    {COMGLB_EXCEPTION_DONOT_HANDLE, "COMGLB_EXCEPTION_DONOT_HANDLE", "COM exceptions already enabled."},
};

const char* policyName(ExceptionHandlingHelper::ExceptionHandlingPolicy policy) {
    return policy == ExceptionHandlingHelper::EnableExceptions ? "EnableExceptions" : "DisableExceptions";
}

// Guards the index into kComPolicies and keeps an unknown value from being taken for
// EnableExceptions by the callback filter.
bool isKnownPolicy(ExceptionHandlingHelper::ExceptionHandlingPolicy policy) {
    return policy == ExceptionHandlingHelper::DisableExceptions ||
           policy == ExceptionHandlingHelper::EnableExceptions;
}

// Looked up on every call: kernel32 is always loaded, and only newer systems have them.
internal::UserModeExceptionPolicyFunctions systemPolicyFunctions() {
    // This handle adds no reference to the module, so it must not be freed.
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (!kernel32) return {nullptr, nullptr};
    return {reinterpret_cast<BOOL(WINAPI*)(LPDWORD)>(
                reinterpret_cast<void*>(GetProcAddress(kernel32, "GetProcessUserModeExceptionPolicy"))),
            reinterpret_cast<BOOL(WINAPI*)(DWORD)>(
                reinterpret_cast<void*>(GetProcAddress(kernel32, "SetProcessUserModeExceptionPolicy")))};
}

}  // namespace

namespace internal {

Seam<UserModeExceptionPolicyFunctions const*> userModeExceptionPolicyFunctions{nullptr};

HRESULT createComGlobalOptions(IGlobalOptions** options) {
    static const win::SystemFunction<decltype(::CoCreateInstance)> createInstance(L"ole32.dll",
                                                                                  "CoCreateInstance");
    if (!createInstance) return E_NOTIMPL;
    return createInstance.get()(kGlobalOptionsClass, nullptr, CLSCTX_INPROC_SERVER, kGlobalOptionsInterface,
                                reinterpret_cast<void**>(options));
}

Seam<GlobalOptionsFactory> globalOptionsFactory{&createComGlobalOptions};

}  // namespace internal

void ExceptionHandlingHelper::enableAllExceptions() {
    set64bitExceptionHandlingPolicy(EnableExceptions);
    setCOMExceptionHandlingPolicy(EnableExceptions);
}

void ExceptionHandlingHelper::setCOMExceptionHandlingPolicy(ExceptionHandlingPolicy policy) {
    ORVANI_LOG(DMQ_LOG_INFO, "set COM exception handling policy to: " << policyName(policy));
    if (!isKnownPolicy(policy)) return;
    ComPolicy const& wanted = kComPolicies[policy];

    IGlobalOptions* created = nullptr;
    if (FAILED(internal::globalOptionsFactory.get()(&created)) || !created) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Failed get CLSID_GlobalOptions, getting instance failed");
        return;
    }
    std::unique_ptr<IGlobalOptions, ReleaseComObject> options(created);

    ULONG_PTR current = 0;
    if (FAILED(options->Query(COMGLB_EXCEPTION_HANDLING, &current))) {
        ORVANI_LOG(DMQ_LOG_ERROR, "Failed to query COM exception handling policy.");
        return;
    }
    if (current == wanted.optionValue) {
        ORVANI_LOG(DMQ_LOG_INFO, wanted.alreadyMessage);
        return;
    }
    if (SUCCEEDED(options->Set(COMGLB_EXCEPTION_HANDLING, wanted.optionValue)))
        ORVANI_LOG(DMQ_LOG_DEBUG,
                   "Successfully set COM exception handling policy to: " << wanted.optionName << ".");
    else
        ORVANI_LOG(DMQ_LOG_ERROR,
                   "Failed to set COM exception handling policy to: " << wanted.optionName << ".");
}

void ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(ExceptionHandlingPolicy policy) {
    const internal::UserModeExceptionPolicyFunctions* replaced =
        internal::userModeExceptionPolicyFunctions.get();
    const internal::UserModeExceptionPolicyFunctions functions =
        replaced ? *replaced : systemPolicyFunctions();
    if (!functions.get || !functions.set) return;

    ORVANI_LOG(DMQ_LOG_INFO, "set 64bit exception handling policy to: " << policyName(policy));
    DWORD flags = 0;
    if (!functions.get(&flags)) {
        ORVANI_LOG(DMQ_LOG_ERROR, "GetProcessUserModeExceptionPolicy failed.");
        return;
    }
    if (!isKnownPolicy(policy)) return;
    const bool filterWanted = policy == DisableExceptions;
    if (((flags & kCallbackFilter) != 0) == filterWanted) {
        ORVANI_LOG(DMQ_LOG_INFO, (filterWanted ? "64bit exceptions already disabled."
                                               : "64bit exceptions already enabled."));
        return;
    }
    DWORD changed = filterWanted ? flags | kCallbackFilter : flags & ~kCallbackFilter;
    if (functions.set(changed))
        ORVANI_LOG(DMQ_LOG_DEBUG, "SetProcessUserModeExceptionPolicy succeeded.");
    else
        ORVANI_LOG(DMQ_LOG_ERROR, "SetProcessUserModeExceptionPolicy failed.");
}

}  // namespace orvaniutils
