// A client module that includes the whole library, the umbrella header, with its components'
// headers from folders of its own, against an install of the library alone.
#include <cstdio>

#include "orvaniutils/orvaniutils.h"

int main() {
    bool escaped = orvaniutils::toString(orvaniutils::escapeJid(L"a b@example.com")) == "a\\20b@example.com";
    std::printf("%s\n", escaped ? "own components: ok" : "own components: FAILED");
    return escaped ? 0 : 1;
}
