// The name of a Windows version value of the library, for the demo and the tool: the numbering
// (7 is XP, 10 is Windows 7) reads as another version when shown bare.
#pragma once

#include "orvaniutils/systemutils.h"

namespace tools {

inline const char* windowsVersionName(orvaniutils::WIN_OSVERSION version) {
    static const char* const names[] = {"undefined", "Win32s", "NT 4", "95",    "98", "ME",
                                        "2000",      "XP",     "2003", "Vista", "7",  "8 or later"};
    unsigned index = static_cast<unsigned>(version);
    return index < sizeof names / sizeof names[0] ? names[index] : "unknown";
}

}  // namespace tools
