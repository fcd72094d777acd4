// The registry family's seam: the question whether the process runs under the system's 32-bit
// emulation, which decides where Firefox looks for the extension.
#pragma once

#include "seam.h"

namespace orvaniutils {
namespace internal {

using EmulationQuery = bool (*)();

// Asks IsWow64Process, looked up in kernel32 at run time; no when it is missing.
bool askIsWow64Process();

// The question the Firefox registration asks; askIsWow64Process.
extern Seam<EmulationQuery> emulationQuery;

}  // namespace internal
}  // namespace orvaniutils
