/* SHA-256 through the C interface, over a context the library owns. Each function gives what
 * the function of orvaniutils/sha256.h named in its comment gives. */
#ifndef ORVANIUTILS_C_SHA256_H
#define ORVANIUTILS_C_SHA256_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

#define OU_SHA256_DIGEST_SIZE 32

typedef struct OuSha256 OuSha256;

/* A new context, started as Sha256_Init starts one. */
OU_API OuStatus* OU_CALL ou_Sha256_Create(OuSha256** context);
/* Starts a new message in the context (Sha256_Init). */
OU_API OuStatus* OU_CALL ou_Sha256_Init(OuSha256* context);
/* Appends the bytes (Sha256_Calc). OU_INVALID_ARGUMENT, the context unchanged, where
 * Sha256_Calc answers -1 (null data with a count, a message reaching 2^61 bytes) and for a
 * count above what one call of Sha256_Calc takes (LONG_MAX). */
OU_API OuStatus* OU_CALL ou_Sha256_Update(OuSha256* context, void const* data, size_t count);
/* The digest of everything appended since the last start. */
OU_API OuStatus* OU_CALL ou_Sha256_GetDigest(OuSha256 const* context,
                                             unsigned char digest[OU_SHA256_DIGEST_SIZE]);
OU_API void OU_CALL ou_Sha256_Release(OuSha256* context);

/* Hex2ASC: two upper-case hexadecimal digits per byte; empty for no bytes. OU_INVALID_ARGUMENT
 * for a count whose text would not fit an int length, as Hex2ASC refuses it. */
OU_API OuStatus* OU_CALL ou_Hex2ASC(unsigned char const* bytes, size_t count, char* buffer, size_t capacity,
                                    size_t* outLength);
/* Sha256String and Sha256_GetFirst32. The C++ functions read up to the first NUL, so a text
 * holding a NUL before its length is an OU_INVALID_ARGUMENT instead of a digest of its start. */
OU_API OuStatus* OU_CALL ou_Sha256String_w(wchar_t const* text, size_t length, wchar_t* buffer,
                                           size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_Sha256_GetFirst32_w(wchar_t const* text, size_t length, wchar_t* buffer,
                                                size_t capacity, size_t* outLength);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_SHA256_H */
