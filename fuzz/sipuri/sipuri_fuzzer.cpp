// SIP addresses: the dial-suffix check against its pattern (std::regex, look-aheads included),
// and the core-utility service's address check against the properties its rule implies (the
// scheme in any case, no byte outside the URI characters).
#include <algorithm>
#include <regex>
#include <string>

#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

namespace {

bool startsWithScheme(std::string const& uri, std::string& rest) {
    std::string lower = uri.substr(0, 5);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (lower.compare(0, 4, "sip:") == 0) {
        rest = uri.substr(4);
        return true;
    }
    if (lower == "sips:") {
        rest = uri.substr(5);
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::regex kDialPattern(
        R"(^[-\w!$%&*_+~=\\?',.\/]{0,47}@(?!-)([\w]|\.(?!\.)|-(?=[\w.])){2,}[,\d#*]*?$)");
    std::string const uri = orvaniutils::fuzz::bytesOf(data, size);
    bool const dial = orvaniutils::isValidSipUriWithDTMF(uri);
    if (size <= 1024) FUZZ_CHECK(dial == std::regex_match(uri, kDialPattern));

    bool const sip = orvaniutils::isValidSipUri(uri);
    std::string rest;
    if (sip) {
        FUZZ_CHECK(startsWithScheme(uri, rest));
        FUZZ_CHECK(uri.find_first_of(std::string(" \t\r\n\0\"<>\\^`{|}", 14)) == std::string::npos);
    }
    // The scheme's case and form do not change the verdict on the rest.
    if (startsWithScheme(uri, rest)) {
        FUZZ_CHECK(sip == orvaniutils::isValidSipUri("SiP:" + rest));
        FUZZ_CHECK(sip == orvaniutils::isValidSipUri("sIPs:" + rest));
    }
    return 0;
}
