// A folder named by an environment variable, for the families that let a deployment (or a
// test) move their folders: the value as it stands, or an exception naming the variable when
// it is longer than the caller allows, so that a cut or overlong folder is never used.
#pragma once

#include <cstddef>
#include <string>

#include "messageexception.h"
#include "orvaniutils/textutils.h"
#include "win/environment.h"

namespace orvaniutils {

inline std::wstring pathFromEnvironment(std::wstring const& name, std::size_t longest) {
    std::wstring value = win::environmentVariable(name);
    if (value.size() <= longest) return value;
    throw MessageException("The " + toString(value) + " path stored under " + toString(name) +
                           " exceeds the limit of " + std::to_string(longest) + " characters.");
}

}  // namespace orvaniutils
