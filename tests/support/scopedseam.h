// A seam of the library (orvaniutils::internal::Seam) replaced for the object's life, then
// given back the pointer it had before. The replacement ends on every path out of the test: a
// failing assertion returns early, and a replacement left in place would steer every later
// test of the program. Replacements nest; each gives back what it found.
//
//     testsupport::ScopedSeam refusing(orvaniutils::internal::protectMemory, &refuseProtection);
#pragma once

#include <utility>

namespace testsupport {

template <typename Seam>
class ScopedSeam {
public:
    using Pointer = decltype(std::declval<Seam const&>().get());

    ScopedSeam(Seam& seam, Pointer replacement) noexcept
        : seam_(seam), previous_(seam.replace(replacement)) {}
    ~ScopedSeam() { end(); }
    ScopedSeam(ScopedSeam const&) = delete;
    ScopedSeam& operator=(ScopedSeam const&) = delete;

    // The seam as it was before, ahead of the object's end.
    void end() noexcept {
        if (!replaced_) return;
        seam_.replace(previous_);
        replaced_ = false;
    }

private:
    Seam& seam_;
    Pointer previous_;
    bool replaced_ = true;
};

}  // namespace testsupport
