// Where the process's executable lies, and which kind of environment the client runs in.
#pragma once

#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {

// The environment kind reported by the client's detection library. Kind 0 means nothing was
// detected (the library is missing, or it answered something else).
enum EnvironmentType {
    EnvironmentTypeDefault = 0,
    EnvironmentTypeFirst = 1,
    EnvironmentTypeSecond = 2,
};

class ORVANIUTILS_API EnvironmentUtils {
public:
    EnvironmentUtils() = delete;

    // The full path of the process's executable.
    static std::wstring getPathToExecutable();
    // The part of that path after its last backslash.
    static std::wstring getNameOfExecutable();
    // The part of that path before its last backslash.
    static std::wstring getLocationOfExecutable();
    // Asks the detection library "VARuveduzodOro" once per process (later and concurrent
    // callers wait for that first answer) and returns the kind found.
    static EnvironmentType getEnvironmentType();
};

}  // namespace orvaniutils
