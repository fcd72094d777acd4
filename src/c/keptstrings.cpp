// The strings each thread keeps for the C interface's input texts. Thread-local storage finds
// them fast; a fiber-local slot holds them too, for its callback, which frees a thread's
// strings when the thread ends (and, when the library is unloaded, those of the threads still
// running).
#include <windows.h>

#include "interface.h"

namespace orvaniutils {
namespace c_interface {

namespace {

DWORD fastSlot = TLS_OUT_OF_INDEXES;

void WINAPI freeKeptStrings(void* strings) {
    // A thread ending runs this on itself; nothing of it may find the freed strings afterwards.
    if (fastSlot != TLS_OUT_OF_INDEXES && TlsGetValue(fastSlot) == strings) TlsSetValue(fastSlot, nullptr);
    delete static_cast<KeptStrings*>(strings);
}

class KeptStringsSlots {
public:
    KeptStringsSlots() : slot_(FlsAlloc(freeKeptStrings)) { fastSlot = TlsAlloc(); }
    ~KeptStringsSlots() {
        if (slot_ != FLS_OUT_OF_INDEXES) FlsFree(slot_);
        if (fastSlot != TLS_OUT_OF_INDEXES) TlsFree(fastSlot);
        fastSlot = TLS_OUT_OF_INDEXES;
    }
    KeptStringsSlots(KeptStringsSlots const&) = delete;
    KeptStringsSlots& operator=(KeptStringsSlots const&) = delete;

    KeptStrings& strings() {
        if (fastSlot != TLS_OUT_OF_INDEXES) {
            if (auto* found = static_cast<KeptStrings*>(TlsGetValue(fastSlot))) return *found;
        }
        if (slot_ == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
        auto* strings = static_cast<KeptStrings*>(FlsGetValue(slot_));
        if (!strings) {
            auto made = std::make_unique<KeptStrings>();
            if (!FlsSetValue(slot_, made.get())) throw std::bad_alloc();
            strings = made.release();
        }
        // A failure here only makes the next call find the strings the slower way.
        if (fastSlot != TLS_OUT_OF_INDEXES) TlsSetValue(fastSlot, strings);
        return *strings;
    }

private:
    DWORD slot_;
};

KeptStringsSlots slots;

}  // namespace

KeptStrings& keptStrings() { return slots.strings(); }

}  // namespace c_interface
}  // namespace orvaniutils
