// The URL checks of the system through the C interface.
#include "orvaniutils/c/urlutils.h"

#include <string>

#include "interface.h"
#include "orvaniutils/urlutils.h"

using namespace orvaniutils::c_interface;
using namespace orvaniutils::URLUtils;

extern "C" {

OuStatus* OU_CALL ou_URLUtils_CanonizeUrl_w(wchar_t const* url, std::size_t length, int* canonized,
                                            wchar_t* buffer, std::size_t capacity, std::size_t* outLength) {
    return guarded([&] {
        int& answer = outParameter(canonized);
        std::wstring canonical;
        answer = asInt(CanonizeUrl(input(url, length).get(), &canonical));
        return outTextIf(answer != 0, canonical, buffer, capacity, outLength);
    });
}

OU_TEXT_TO_ANSWER(ou_URLUtils_checkUrlConnection_w, wchar_t, checkUrlConnection(t))
OU_TEXT_TO_ANSWER(ou_URLUtils_ValidURL_w, wchar_t, ValidURL(t))

}  // extern "C"
