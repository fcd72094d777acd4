// A call of the library that a test may replace, so that it reaches a path the system never
// takes by itself (a refused post, a page that cannot be made executable, a thread paused at an
// exact point). Each family declares its seams in its <family>_internal.h; they are compiled
// into the library and never exported.
//
// The pointer is atomic: the library reads it on whatever thread makes the call while a test
// replaces it on its own. A test replaces a seam through testsupport::ScopedSeam, which puts
// the previous pointer back on every path out of the test.
#pragma once

#include <atomic>
#include <type_traits>

namespace orvaniutils {
namespace internal {

template <typename Pointer>
class Seam {
    static_assert(std::is_pointer<Pointer>::value, "a seam holds a function or object pointer");

public:
    constexpr explicit Seam(Pointer initial) noexcept : current_(initial) {}
    Seam(Seam const&) = delete;
    Seam& operator=(Seam const&) = delete;

    Pointer get() const noexcept { return current_.load(); }

    // Puts the replacement in place for every later call; the pointer it replaced.
    Pointer replace(Pointer replacement) noexcept { return current_.exchange(replacement); }

private:
    std::atomic<Pointer> current_;
};

}  // namespace internal
}  // namespace orvaniutils
