// A predefined registry root (HKEY_LOCAL_MACHINE, ...) redirected, for this process and for the
// object's life, to a key of the test's own, so that a test of code that writes the local
// machine's keys needs no administrator rights and leaves the machine's keys alone. The
// redirection ends with the object, on every path out of the test: a failing assertion returns
// early, and a redirection left in place would send every later test's keys to the same place.
//
//     testsupport::HiveOverride machine(HKEY_LOCAL_MACHINE);
//     ASSERT_EQ(ERROR_SUCCESS, machine.redirect(ownKey.get()));
#pragma once

#include <windows.h>

namespace testsupport {

class HiveOverride {
public:
    explicit HiveOverride(HKEY hive) noexcept : hive_(hive) {}
    ~HiveOverride() { end(); }
    HiveOverride(HiveOverride const&) = delete;
    HiveOverride& operator=(HiveOverride const&) = delete;

    // Sends the root to the key (which the system copies: the caller may close it), or to
    // another key when it is redirected already; the registry's result.
    LONG redirect(HKEY target) noexcept {
        LONG const result = RegOverridePredefKey(hive_, target);
        if (result == ERROR_SUCCESS) redirected_ = true;
        return result;
    }

    // The root as the system has it again.
    void end() noexcept {
        if (redirected_) RegOverridePredefKey(hive_, nullptr);
        redirected_ = false;
    }

    bool redirected() const noexcept { return redirected_; }

private:
    HKEY hive_;
    bool redirected_ = false;
};

}  // namespace testsupport
