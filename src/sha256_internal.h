// What the SHA-256 tests and benchmark reach inside the library: the choice of the block
// compression, so that both compressions can run on the same inputs on one processor.
#pragma once

namespace orvaniutils {
namespace internal {

enum class Compression {
    Portable,       // plain C++, for every processor
    ShaExtensions,  // the processor's SHA-256 instructions (with SSSE3 and SSE4.1)
};

// Whether CPUID reports the SHA extensions and the SSSE3 and SSE4.1 instructions they need.
bool processorHasShaExtensions();

// The compression Sha256_Calc uses; at first the SHA extensions where the processor has them.
Compression compression();

// Makes Sha256_Calc use the given compression from now on, in every thread. False, with nothing
// changed, when the SHA extensions are asked for on a processor without them.
bool useCompression(Compression chosen);

}  // namespace internal
}  // namespace orvaniutils
