/* The registry helpers (orvaniutils/registryutils.h, RegistryUtils) through the C interface; the
 * conventions are those of orvaniutils/c/base.h. A root is a predefined or open HKEY passed as
 * a pointer, so that this header needs no <windows.h>; the constants below name the usual
 * predefined ones. The protocol-handler and browser-extension registrations are not here yet. */
#ifndef ORVANIUTILS_C_REGISTRYUTILS_H
#define ORVANIUTILS_C_REGISTRYUTILS_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

/* HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, sign-extended as <windows.h>
 * defines them. */
#define OU_HKEY_CLASSES_ROOT ((void*)(ptrdiff_t)(int)0x80000000u)
#define OU_HKEY_CURRENT_USER ((void*)(ptrdiff_t)(int)0x80000001u)
#define OU_HKEY_LOCAL_MACHINE ((void*)(ptrdiff_t)(int)0x80000002u)

OU_API OuStatus* OU_CALL ou_RegistryUtils_getOrvaniRegistryRoot_w(wchar_t* buffer, size_t capacity,
                                                                  size_t* outLength);
/* *result: 1 when the key is gone afterwards, 0 when it remains. */
OU_API OuStatus* OU_CALL ou_RegistryUtils_RegDelnode_w(void* root, wchar_t const* subKey, size_t subKeyLength,
                                                       int* result);
OU_API OuStatus* OU_CALL ou_RegistryUtils_readRegistryKeyStringValue_w(
    void* root, wchar_t const* subKey, size_t subKeyLength, wchar_t const* valueName, size_t valueNameLength,
    unsigned long access, wchar_t* buffer, size_t capacity, size_t* outLength);
/* The data before the value name, as in C++. */
OU_API OuStatus* OU_CALL ou_RegistryUtils_setRegistryKeyStringValue_w(
    void* root, wchar_t const* subKey, size_t subKeyLength, wchar_t const* data, size_t dataLength,
    wchar_t const* valueName, size_t valueNameLength, unsigned long access);
OU_API OuStatus* OU_CALL ou_RegistryUtils_setRegistryKeyDwordContexts_w(void* root, wchar_t const* subKey,
                                                                        size_t subKeyLength,
                                                                        unsigned long contexts,
                                                                        unsigned long access);
OU_API OuStatus* OU_CALL ou_RegistryUtils_queryKeyforSubKeysAndValues_w(wchar_t const* keyPath, size_t length,
                                                                        wchar_t* buffer, size_t capacity,
                                                                        size_t* outLength);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_REGISTRYUTILS_H */
