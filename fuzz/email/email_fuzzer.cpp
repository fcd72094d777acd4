// E-mail addresses against the address pattern itself, matched by std::regex.
#include <regex>
#include <string>

#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::regex kPattern(
        R"(^[a-zA-Z_0-9\+\.\%\-]{1,256}@[a-zA-Z0-9][a-zA-Z0-9\-]{0,64}(\.[a-zA-Z0-9][a-zA-Z0-9\-]{0,25})+$)");
    std::string const address = orvaniutils::fuzz::bytesOf(data, size);
    bool const valid = orvaniutils::isValidEmail(address);
    // std::regex recurses per character; longer texts are checked for not crashing only.
    if (size <= 1024) FUZZ_CHECK(valid == std::regex_match(address, kPattern));
    return 0;
}
