// Languages and locales: Windows language identifiers (LANGIDs) turned into the client's own
// locale texts through the built-in language table, and the spell-checker's questions (which
// dictionaries are installed, which language stands in for one without a dictionary, reading
// direction, the language to start with).
//
// A LANGID holds the primary language in its low 10 bits and the sub-language above them.
// Nothing here throws or logs, except that the dictionary scans let the user-folder getters'
// std::exception pass through.
#pragma once

#include <string>
#include <vector>

#include "orvaniutils/export.h"

namespace orvaniutils {

// The table answers these. A LANGID whose sub-language has no row takes the default row of its
// primary language; a primary language without rows takes en-US ("_EN", "en_US").

// language-country, for example "en-US" (every English LANGID gives "en-US").
ORVANIUTILS_API std::wstring langIdToLocale(unsigned short langId);
// baseName followed by the file suffix, for example "Strings" and 0x0407 give "Strings_DE".
// The LANGID is the low 16 bits of langId; a null baseName counts as empty.
ORVANIUTILS_API std::wstring getLanguageFileName(int langId, wchar_t const* baseName);
// The locale text of the cloud formats, for example "en_GB" for 0x0809.
ORVANIUTILS_API std::wstring getCloudFormatLocale(unsigned short langId);

namespace SpellCheck {

// The low 16 bits of the LCID of a locale name; 9 (English) when Windows does not know the
// name (a null name included).
ORVANIUTILS_API unsigned short localeToLangId(wchar_t const* localeName);
// The Windows locale name, for example "en-GB" or "sr-Latn-CS"; empty when Windows has none.
ORVANIUTILS_API std::wstring langIdToLocale(unsigned short langId);
// The region of a two-part Windows locale name ("US" for 0x0409); empty for names of one or
// three parts.
ORVANIUTILS_API std::wstring langIdToSubLocaleSymbol(unsigned short langId);
// The language's name in itself, for example "Deutsch"; empty when Windows has none.
ORVANIUTILS_API std::wstring langIdToNativeLanguageName(unsigned short langId);
// The first dictionary name of the LANGID's primary language stands in for it: its own LANGID,
// except that for English the answer is 0x0409 when the LANGID is Canadian and 0x0809
// otherwise. 0 when no name is of that language. The names are not changed.
ORVANIUTILS_API unsigned short getFallbackLanguage(unsigned short langId,
                                                   std::vector<std::wstring>& dictionaryNames);
// Replaces the contents with the names (the file name before its last ".") of every file whose
// name contains "dic" at any depth under the shipped, custom and user dictionary folders,
// sorted by UTF-16 code units, each once. Missing folders add nothing; the user-folder getters'
// std::exception passes through.
ORVANIUTILS_API void getSpellCheckLanguages(std::vector<std::wstring>& dictionaryNames);
// True when Windows gives the language the right-to-left reading layout.
ORVANIUTILS_API bool isRtlLanguage(unsigned short langId);
// The user's default LANGID when a dictionary of exactly that language is installed, otherwise
// getFallbackLanguage of it over the installed dictionaries (0 when none fits); 0 when Windows
// cannot tell the user's language. Scans the dictionary folders anew at every call.
ORVANIUTILS_API unsigned short getDefaultUserLanguage();

}  // namespace SpellCheck

}  // namespace orvaniutils
