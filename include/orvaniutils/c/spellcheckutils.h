/* Languages and locales (orvaniutils/spellcheckutils.h) through the C interface; the
 * conventions are those of orvaniutils/c/base.h. The functions named ou_SpellCheck_* are
 * those of the namespace SpellCheck. */
#ifndef ORVANIUTILS_C_SPELLCHECKUTILS_H
#define ORVANIUTILS_C_SPELLCHECKUTILS_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

OU_API OuStatus* OU_CALL ou_langIdToLocale_w(unsigned short langId, wchar_t* buffer, size_t capacity,
                                             size_t* outLength);
/* The C++ function reads the base name up to its first NUL: a NUL before the length is an
 * OU_INVALID_ARGUMENT. A null base name counts as empty, as in C++. */
OU_API OuStatus* OU_CALL ou_getLanguageFileName_w(int langId, wchar_t const* baseName, size_t baseNameLength,
                                                  wchar_t* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getCloudFormatLocale_w(unsigned short langId, wchar_t* buffer, size_t capacity,
                                                   size_t* outLength);

/* A null name gives what the C++ function gives for a null name; a NUL before the length is an
 * OU_INVALID_ARGUMENT. */
OU_API OuStatus* OU_CALL ou_SpellCheck_localeToLangId_w(wchar_t const* localeName, size_t length,
                                                        unsigned short* langId);
OU_API OuStatus* OU_CALL ou_SpellCheck_langIdToLocale_w(unsigned short langId, wchar_t* buffer,
                                                        size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_SpellCheck_langIdToSubLocaleSymbol_w(unsigned short langId, wchar_t* buffer,
                                                                 size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_SpellCheck_langIdToNativeLanguageName_w(unsigned short langId, wchar_t* buffer,
                                                                    size_t capacity, size_t* outLength);
/* The dictionary names as `count` texts, names[i] of lengths[i] units. */
OU_API OuStatus* OU_CALL ou_SpellCheck_getFallbackLanguage(unsigned short langId, wchar_t const* const* names,
                                                           size_t const* lengths, size_t count,
                                                           unsigned short* fallback);
/* A new list of the installed dictionaries' names. */
OU_API OuStatus* OU_CALL ou_SpellCheck_getSpellCheckLanguages(OuWideStringList** dictionaryNames);
OU_API OuStatus* OU_CALL ou_SpellCheck_isRtlLanguage(unsigned short langId, int* result);
OU_API OuStatus* OU_CALL ou_SpellCheck_getDefaultUserLanguage(unsigned short* langId);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_SPELLCHECKUTILS_H */
