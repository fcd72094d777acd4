// Facts and settings of the system and the process.
#pragma once

#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API SystemUtils {
public:
    SystemUtils() = delete;

    // The variable's value; empty when it is unset or empty.
    static std::wstring getEnvVar(std::wstring const& name);
    // The variable's value; throws std::exception when it is longer than 260 characters.
    static std::wstring getPathFromEnvVar(std::wstring const& name);
};

}  // namespace orvaniutils
