#include "providerpark.h"

#include <openssl/core.h>
#include <openssl/core_dispatch.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "switcherrors.h"
#include "win/lock.h"

namespace zenlofips {

namespace {

// A provider of no algorithms, loaded for the functions that OpenSSL's core hands every
// provider: they deactivate and activate another provider by its handle and leave its
// references alone (OSSL_PROVIDER_unload always drops a reference with the activation, so it
// cannot take back an activation that came without one, such as OpenSSL's fallback to the
// default provider), and they report every provider that becomes active or inactive.
//
// Its name sorts after every provider name of ASCII characters: a fetch asks the providers
// for their algorithms in the order of their names, and the park must come after one that it
// takes out during that fetch (see queryOperation).
constexpr const char* kParkingProviderName = "~zenlo-provider-park";

// More activations than any real provider has; ends the loop should the core misbehave.
constexpr int kMostActivations = 64;

using Handle = const OSSL_CORE_HANDLE*;

struct Core {
    Handle self = nullptr;
    OSSL_FUNC_provider_register_child_cb_fn* watch = nullptr;
    OSSL_FUNC_provider_name_fn* name = nullptr;
    OSSL_FUNC_provider_up_ref_fn* activate = nullptr;
    OSSL_FUNC_provider_free_fn* deactivate = nullptr;

    bool complete() const { return watch && name && activate && deactivate; }
};

Core core;

struct Parked {
    Handle provider;
    int activations;
};

bool contains(std::vector<Handle> const& list, Handle provider) {
    return std::find(list.begin(), list.end(), provider) != list.end();
}
void addOnce(std::vector<Handle>& list, Handle provider) {
    if (!contains(list, provider)) list.push_back(provider);
}
void remove(std::vector<Handle>& list, Handle provider) {
    list.erase(std::remove(list.begin(), list.end(), provider), list.end());
}

// What the core reports on the providers of the default library context, from the first
// switch on for the rest of the process. The core calls the reports with its own locks held
// (and from any thread that activates or deactivates a provider), so they only note, under a
// lock of their own that is never held while calling the core.
//
// Never destroyed: the core reports the providers' end at OpenSSL's clean-up, which may come
// after this library's static objects are gone.
struct Watch {
    orvaniutils::win::SrwLock lock;
    bool registered = false;
    // The core is listing the active providers for the registration.
    bool listing = false;
    // Parking in force (FIPS mode on): a provider activated now is parked at the next fetch.
    bool inForce = false;
    std::vector<std::string> kept;
    std::vector<Handle> active;
    // Every provider seen in the library context: one not among them is new to it.
    std::vector<Handle> known;
    std::vector<Handle> deactivated;
    // Activated while parking was in force, to be parked at the next fetch.
    std::vector<Handle> pending;
    // Refused while parking was in force, by name: the core drops a provider it has just made
    // for the load, but keeps one it had from before (inactive since before the first switch)
    // active all the same, which the next fetch then parks.
    struct Refused {
        Handle provider;
        std::string name;
    };
    std::vector<Refused> refused;
    // Parked during a fetch and given back the activation the fetch holds on it, which the end
    // of that fetch takes back (reported as a deactivation).
    std::vector<Handle> awaitingFetchEnd;
    // A provider the park itself activates, which is no activation of anyone else.
    Handle reactivating = nullptr;

    // Guards the park's own changes of providers: a switch's and a fetch's.
    orvaniutils::win::SrwLock parking;
    std::vector<Parked> parked;
    // Whether pending or awaitingFetchEnd holds anything; read by every fetch.
    std::atomic<bool> work{false};

    void noteWork() { work = !pending.empty() || !awaitingFetchEnd.empty() || !refused.empty(); }
};

Watch& watch() {
    static Watch* state = new Watch;
    return *state;
}

bool isKept(const char* name, std::vector<std::string> const& kept) {
    return name != nullptr && std::find(kept.begin(), kept.end(), name) != kept.end();
}

// The core's report of a provider that became active (or was active when the park
// registered). While parking is in force, a provider that the park has never seen active is
// refused (the core then drops one it made for the load, and the load fails), and one seen
// before, which the core would keep active even when refused, is parked at the next fetch.
int noteActive(Handle provider, void*) try {
    Watch& state = watch();
    auto guard = state.lock.lockExclusive();
    bool const known = contains(state.known, provider);
    bool const ours = provider == core.self || provider == state.reactivating;
    const char* name = core.name(provider);
    if (state.inForce && !state.listing && !ours && !isKept(name, state.kept)) {
        if (!known) {
            state.refused.push_back(Watch::Refused{provider, name != nullptr ? name : ""});
            state.noteWork();
            return 0;
        }
        addOnce(state.pending, provider);
        state.noteWork();
    }
    addOnce(state.known, provider);
    addOnce(state.active, provider);
    return 1;
} catch (...) {
    return 0;
}

int noteDeactivated(Handle provider, void*) try {
    Watch& state = watch();
    auto guard = state.lock.lockExclusive();
    remove(state.active, provider);
    addOnce(state.deactivated, provider);
    remove(state.pending, provider);
    remove(state.awaitingFetchEnd, provider);
    state.noteWork();
    return 1;
} catch (...) {
    return 0;
}

int ignoreProperties(const char*, void*) { return 1; }

// Registers the reports once; OpenSSL 3.0 answers a registration with the new length of its
// list of callbacks (more than 1 as soon as another registrant is in it: a provider with a
// child library context, like the legacy provider), and with 0 when it registered nothing.
// The registration lasts for the process.
bool watching() {
    Watch& state = watch();
    {
        auto guard = state.lock.lockExclusive();
        if (state.registered) return true;
        state.listing = true;
    }
    int const registered = core.watch(core.self, &noteActive, &noteDeactivated, &ignoreProperties, nullptr);
    auto guard = state.lock.lockExclusive();
    state.listing = false;
    state.registered = registered > 0;
    if (!state.registered) state.active.clear();
    return state.registered;
}

// Deactivates the provider until the core reports it inactive; the activations taken. One
// that is not active is left alone: the core would count its activations below zero.
int deactivateCompletely(Handle provider) {
    Watch& state = watch();
    {
        auto guard = state.lock.lockExclusive();
        if (!contains(state.active, provider)) return 0;
        remove(state.deactivated, provider);
    }
    auto reportedInactive = [&] {
        auto guard = state.lock.lockExclusive();
        return contains(state.deactivated, provider);
    };
    int taken = 0;
    while (!reportedInactive() && taken < kMostActivations && core.deactivate(provider, 1) == 1) ++taken;
    return taken;
}

void activate(Handle provider, int times) {
    for (int i = 0; i < times; ++i) core.activate(provider, 1);
}

void unparkFrom(size_t first) {
    std::vector<Parked>& parked = watch().parked;
    while (parked.size() > first) {
        Parked entry = parked.back();
        parked.pop_back();
        activate(entry.provider, entry.activations);
    }
}

// Parks the providers activated since parking came into force. Called during a fetch, where the
// core holds no lock of its own: the fetch has already asked every provider before the park
// for its algorithms (the park's name sorts last), and holds one more activation on each while
// it runs, which it takes back at its end. Deactivating such a provider completely removes the
// algorithms it just gave from the fetch's reach; the fetch's own activation is then given back,
// for the fetch's end to take. A provider that no fetch's end turns inactive (the park was asked
// by someone else than a fetch) is taken in again at the next fetch.
void parkLateActivations() {
    Watch& state = watch();
    auto parking = state.parking.lockExclusive();
    std::vector<Handle> late;
    std::vector<Watch::Refused> refused;
    {
        auto guard = state.lock.lockExclusive();
        if (!state.inForce) return;
        late = state.pending;
        for (Handle provider : state.awaitingFetchEnd) addOnce(late, provider);
        refused.swap(state.refused);
        state.pending.clear();
        state.awaitingFetchEnd.clear();
        state.noteWork();
    }
    // A refused provider that is still there by its name is the one the core kept; one that
    // the core dropped is not touched (its handle is gone with it).
    for (Watch::Refused const& entry : refused) {
        if (entry.name.empty() || !OSSL_PROVIDER_available(nullptr, entry.name.c_str())) continue;
        auto guard = state.lock.lockExclusive();
        addOnce(state.known, entry.provider);
        addOnce(state.active, entry.provider);
        addOnce(late, entry.provider);
    }
    for (Handle provider : late) {
        int const taken = deactivateCompletely(provider);
        if (taken == 0) continue;
        {
            auto guard = state.lock.lockExclusive();
            state.reactivating = provider;
        }
        core.activate(provider, 1);
        auto guard = state.lock.lockExclusive();
        state.reactivating = nullptr;
        remove(state.deactivated, provider);
        addOnce(state.awaitingFetchEnd, provider);
        state.noteWork();
        if (taken > 1) state.parked.push_back(Parked{provider, taken - 1});
    }
}

// The park offers no algorithms; asking it is the moment to park what was activated late.
const OSSL_ALGORITHM* queryOperation(void*, int, int* noCache) {
    *noCache = 0;
    try {
        if (watch().work) parkLateActivations();
    } catch (...) {
        // Out of memory: nothing may unwind through OpenSSL.
    }
    return nullptr;
}

const OSSL_DISPATCH kParkFunctions[] = {
    {OSSL_FUNC_PROVIDER_QUERY_OPERATION, reinterpret_cast<void (*)(void)>(&queryOperation)},
    {0, nullptr},
};

int initParkingProvider(Handle handle, const OSSL_DISPATCH* in, const OSSL_DISPATCH** out, void** context) {
    Core found;
    found.self = handle;
    for (; in->function_id != 0; ++in) {
        switch (in->function_id) {
            case OSSL_FUNC_PROVIDER_REGISTER_CHILD_CB:
                found.watch = OSSL_FUNC_provider_register_child_cb(in);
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
    *out = kParkFunctions;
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

}  // namespace

bool parkProvidersExcept(std::vector<std::string> const& kept) {
    if (!parkingProviderLoaded()) {
        ZENLOFIPS_RAISE(kProviderNotParked, "the provider park did not load");
        return false;
    }
    if (!watching()) {
        ZENLOFIPS_RAISE(kProviderNotParked, "the active providers could not be listed");
        return false;
    }
    Watch& state = watch();
    auto parking = state.parking.lockExclusive();
    std::vector<Handle> active;
    {
        auto guard = state.lock.lockExclusive();
        state.kept = kept;
        active = state.active;
    }
    size_t first = state.parked.size();
    const char* failed = nullptr;
    for (Handle provider : active) {
        const char* name = core.name(provider);
        if (provider == core.self || isKept(name, kept)) continue;
        int taken = deactivateCompletely(provider);
        if (taken > 0) state.parked.push_back(Parked{provider, taken});
        auto guard = state.lock.lockExclusive();
        if (contains(state.active, provider)) {
            failed = name != nullptr ? name : "?";
            break;
        }
    }
    if (failed == nullptr) {
        auto guard = state.lock.lockExclusive();
        state.inForce = true;
        return true;
    }
    unparkFrom(first);
    ZENLOFIPS_RAISE(kProviderNotParked, "the provider \"%s\" stayed active", failed);
    return false;
}

void unparkProviders() {
    Watch& state = watch();
    auto parking = state.parking.lockExclusive();
    {
        // What was activated late and not parked yet simply stays active.
        auto guard = state.lock.lockExclusive();
        state.inForce = false;
        state.pending.clear();
        state.awaitingFetchEnd.clear();
        state.refused.clear();
        state.noteWork();
    }
    unparkFrom(0);
}

}  // namespace zenlofips
