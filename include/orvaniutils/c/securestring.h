/* Secure strings through the C interface: an opaque handle over dmq::SecureString (text kept
 * encrypted in memory; what that protects is said in orvaniutils/dmq/securestring.h), read into
 * a buffer of the caller's. The library wipes every plain copy of its own before it returns;
 * the caller wipes the buffer it read into (SecureZeroMemory) once done with it. */
#ifndef ORVANIUTILS_C_SECURESTRING_H
#define ORVANIUTILS_C_SECURESTRING_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

typedef struct OuSecureString OuSecureString;
typedef struct OuSecureStringList OuSecureStringList;

/* Encrypts the bytes of the text (embedded NULs included). As in C++, an empty text or one
 * that cannot be encrypted gives an empty secure string, not a failure. */
OU_API OuStatus* OU_CALL ou_SecureString_Create(char const* text, size_t length,
                                                OuSecureString** secureString);
/* A second handle on the same encrypted block. */
OU_API OuStatus* OU_CALL ou_SecureString_Copy(OuSecureString const* secureString, OuSecureString** copy);
OU_API OuStatus* OU_CALL ou_SecureString_IsEmpty(OuSecureString const* secureString, int* result);
/* SecureStringUtils::getUnsecureString: the plain bytes up to the first NUL. On
 * OU_BUFFER_TOO_SMALL nothing plain is left anywhere but the caller's earlier buffers. */
OU_API OuStatus* OU_CALL ou_SecureString_Read_u8(OuSecureString const* secureString, char* buffer,
                                                 size_t capacity, size_t* outLength);
/* SecureStringUtils::getUnsecureWideString: the same, read as UTF-8. */
OU_API OuStatus* OU_CALL ou_SecureString_Read_w(OuSecureString const* secureString, wchar_t* buffer,
                                                size_t capacity, size_t* outLength);
OU_API void OU_CALL ou_SecureString_Release(OuSecureString* secureString);

/* split of a secure string: one secure string per token of the plain text. */
OU_API OuStatus* OU_CALL ou_SecureString_Split(OuSecureString const* secureString, wchar_t const* delimiters,
                                               size_t delimitersLength, OuSecureStringList** tokens);
OU_API size_t OU_CALL ou_SecureStringList_GetCount(OuSecureStringList const* list);
/* A new handle on the token; the caller releases it (the list may be released first). */
OU_API OuStatus* OU_CALL ou_SecureStringList_GetItem(OuSecureStringList const* list, size_t index,
                                                     OuSecureString** item);
OU_API void OU_CALL ou_SecureStringList_Release(OuSecureStringList* list);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_SECURESTRING_H */
