/* The URL checks of the system (orvaniutils/urlutils.h, URLUtils) through the C interface; the
 * conventions are those of orvaniutils/c/base.h. */
#ifndef ORVANIUTILS_C_URLUTILS_H
#define ORVANIUTILS_C_URLUTILS_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

/* CanonizeUrl: *canonized tells whether the URL was canonized. When it was, the canonical form
 * goes out by the buffer rule; when not, the status is OU_OK, *outLength is 0 and a buffer of
 * any capacity holds an empty text. */
OU_API OuStatus* OU_CALL ou_URLUtils_CanonizeUrl_w(wchar_t const* url, size_t length, int* canonized,
                                                   wchar_t* buffer, size_t capacity, size_t* outLength);
/* Connects to the URL's host and port now. */
OU_API OuStatus* OU_CALL ou_URLUtils_checkUrlConnection_w(wchar_t const* url, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_URLUtils_ValidURL_w(wchar_t const* url, size_t length, int* result);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_URLUTILS_H */
