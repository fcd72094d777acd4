// Telephone numbers and dial digits against the rule read by std::regex.
#include <regex>
#include <string>

#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Blanks, an optional "+", then blanks, digits and ( ) - , * # . only; something besides
    // the leading blanks, and something after the "+".
    static const std::regex kAllowed(R"(^[ \t\n\v\f\r]*(\+?)[ \t\n\v\f\r0-9()\-,*#.]*$)");
    std::string const number = orvaniutils::fuzz::bytesOf(data, size);
    bool const valid = orvaniutils::isValidPhoneNumber(number);
    if (size <= 1024) {
        bool const blanksOnly = number.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
        bool const lonePlus = !blanksOnly && number.substr(number.find_first_not_of(" \t\n\v\f\r")) == "+";
        FUZZ_CHECK(valid == (std::regex_match(number, kAllowed) && !blanksOnly && !lonePlus));
    }
    for (std::size_t i = 0; i < size && i < 64; ++i) {
        wchar_t const c = static_cast<wchar_t>(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0));
        bool const dial = (c >= L'0' && c <= L'9') || c == L'*' || c == L'#' || c == L'+';
        FUZZ_CHECK(orvaniutils::isValidDigit(c) == dial);
    }
    return 0;
}
