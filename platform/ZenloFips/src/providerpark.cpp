#include "providerpark.h"

#include <openssl/core.h>
#include <openssl/core_dispatch.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <algorithm>
#include <mutex>

#include "switcherrors.h"

namespace zenlofips {

namespace {

// A provider of no algorithms, loaded only for the functions that OpenSSL's core hands every
// provider: they deactivate and activate another provider by its handle and leave its
// references alone. OSSL_PROVIDER_unload always drops a reference with the activation, so it
// cannot take back an activation that came without one (OpenSSL's fallback to the default
// provider, which the client's start-up triggers before switching).
constexpr const char* kParkingProviderName = "zenlo-provider-park";

// More activations than any real provider has; ends the loop should the core misbehave.
constexpr int kMostActivations = 64;

struct Core {
    const OSSL_CORE_HANDLE* self = nullptr;
    OSSL_FUNC_provider_register_child_cb_fn* watch = nullptr;
    OSSL_FUNC_provider_deregister_child_cb_fn* unwatch = nullptr;
    OSSL_FUNC_provider_name_fn* name = nullptr;
    OSSL_FUNC_provider_up_ref_fn* activate = nullptr;
    OSSL_FUNC_provider_free_fn* deactivate = nullptr;

    bool complete() const { return watch && unwatch && name && activate && deactivate; }
};

Core core;

struct Parked {
    const OSSL_CORE_HANDLE* provider;
    int activations;
};
std::vector<Parked> parked;

const OSSL_DISPATCH kNoFunctions[] = {{0, nullptr}};

int initParkingProvider(const OSSL_CORE_HANDLE* handle, const OSSL_DISPATCH* in, const OSSL_DISPATCH** out,
                        void** context) {
    Core found;
    found.self = handle;
    for (; in->function_id != 0; ++in) {
        switch (in->function_id) {
            case OSSL_FUNC_PROVIDER_REGISTER_CHILD_CB:
                found.watch = OSSL_FUNC_provider_register_child_cb(in);
                break;
            case OSSL_FUNC_PROVIDER_DEREGISTER_CHILD_CB:
                found.unwatch = OSSL_FUNC_provider_deregister_child_cb(in);
                break;
            case OSSL_FUNC_PROVIDER_NAME:
                found.name = OSSL_FUNC_provider_name(in);
                break;
            case OSSL_FUNC_PROVIDER_UP_REF:
                found.activate = OSSL_FUNC_provider_up_ref(in);
                break;
            case OSSL_FUNC_PROVIDER_FREE:
                found.deactivate = OSSL_FUNC_provider_free(in);
                break;
            default:
                break;
        }
    }
    if (!found.complete()) return 0;
    core = found;
    *out = kNoFunctions;
    *context = &core;
    return 1;
}

bool parkingProviderLoaded() {
    static OSSL_PROVIDER* provider = nullptr;
    static std::once_flag registered;
    static bool builtin = false;
    std::call_once(registered, [] {
        builtin = OSSL_PROVIDER_add_builtin(nullptr, kParkingProviderName, &initParkingProvider) == 1;
    });
    if (provider == nullptr && builtin) provider = OSSL_PROVIDER_load(nullptr, kParkingProviderName);
    return provider != nullptr;
}

// What the core reports while the callbacks are registered: the providers active when they
// were registered, and those that became inactive since. The core calls these with its own
// locks held; they call nothing back.
struct Census {
    std::vector<const OSSL_CORE_HANDLE*> active;
    std::vector<const OSSL_CORE_HANDLE*> deactivated;

    bool wasDeactivated(const OSSL_CORE_HANDLE* provider) const {
        return std::find(deactivated.begin(), deactivated.end(), provider) != deactivated.end();
    }
};

int noteActive(const OSSL_CORE_HANDLE* provider, void* census) try {
    static_cast<Census*>(census)->active.push_back(provider);
    return 1;
} catch (...) {
    return 0;
}

int noteDeactivated(const OSSL_CORE_HANDLE* provider, void* census) try {
    static_cast<Census*>(census)->deactivated.push_back(provider);
    return 1;
} catch (...) {
    return 0;
}

int ignoreProperties(const char*, void*) { return 1; }

// The core's report on the providers for as long as the object lives. OpenSSL 3.0 answers a
// registration with the new length of its list of callbacks (more than 1 as soon as another
// registrant is in it: a provider with a child library context, like the legacy provider),
// and with 0 when it registered nothing; a registration stays until it is taken back.
class ProviderWatch {
public:
    explicit ProviderWatch(Census& census)
        : registered_(core.watch(core.self, &noteActive, &noteDeactivated, &ignoreProperties, &census) > 0) {}
    ~ProviderWatch() {
        if (registered_) core.unwatch(core.self);
    }
    ProviderWatch(ProviderWatch const&) = delete;
    ProviderWatch& operator=(ProviderWatch const&) = delete;

    bool registered() const { return registered_; }

private:
    bool registered_;
};

// Deactivates the provider until the core reports it inactive; the activations taken.
int deactivateCompletely(const OSSL_CORE_HANDLE* provider, Census const& census) {
    int taken = 0;
    while (!census.wasDeactivated(provider) && taken < kMostActivations && core.deactivate(provider, 1) == 1)
        ++taken;
    return taken;
}

void unparkFrom(size_t first) {
    while (parked.size() > first) {
        Parked entry = parked.back();
        parked.pop_back();
        for (int i = 0; i < entry.activations; ++i) core.activate(entry.provider, 1);
    }
}

bool isKept(const char* name, std::vector<std::string> const& kept) {
    return name != nullptr && std::find(kept.begin(), kept.end(), name) != kept.end();
}

}  // namespace

bool parkProvidersExcept(std::vector<std::string> const& kept) {
    if (!parkingProviderLoaded()) {
        ZENLOFIPS_RAISE(kProviderNotParked, "the provider park did not load");
        return false;
    }
    Census census;
    size_t first = parked.size();
    const char* failed = nullptr;
    {
        ProviderWatch watch(census);
        if (!watch.registered()) {
            ZENLOFIPS_RAISE(kProviderNotParked, "the active providers could not be listed");
            return false;
        }
        for (const OSSL_CORE_HANDLE* provider : census.active) {
            const char* name = core.name(provider);
            if (provider == core.self || isKept(name, kept)) continue;
            int taken = deactivateCompletely(provider, census);
            if (taken > 0) parked.push_back(Parked{provider, taken});
            if (!census.wasDeactivated(provider)) {
                failed = name != nullptr ? name : "?";
                break;
            }
        }
    }
    if (failed == nullptr) return true;
    unparkFrom(first);
    ZENLOFIPS_RAISE(kProviderNotParked, "the provider \"%s\" stayed active", failed);
    return false;
}

void unparkProviders() { unparkFrom(0); }

}  // namespace zenlofips
