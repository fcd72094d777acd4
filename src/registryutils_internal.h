// What the registry tests reach inside the library: the question whether the process runs
// under the system's 32-bit emulation, which decides where Firefox looks for the extension.
#pragma once

namespace orvaniutils {
namespace registrydetail {

using EmulationQuery = bool (*)();

// Asks IsWow64Process, looked up in kernel32 at run time; no when it is missing.
bool askIsWow64Process();

// The question the Firefox registration asks; askIsWow64Process unless a test replaces it.
extern EmulationQuery emulationQuery;

}  // namespace registrydetail
}  // namespace orvaniutils
