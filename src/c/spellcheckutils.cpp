// Languages and locales through the C interface.
#include "orvaniutils/c/spellcheckutils.h"

#include <string>
#include <vector>

#include "interface.h"
#include "orvaniutils/spellcheckutils.h"

using namespace orvaniutils::c_interface;
namespace ou = orvaniutils;
namespace spell = orvaniutils::SpellCheck;

namespace {

// Common path for the functions that turn a language identifier into wide text. It is noexcept, so
// function must run inside guarded: an exception that got past it would end the process.
template <class Function>
OuStatus* localeText(unsigned short langId, wchar_t* buffer, std::size_t capacity, std::size_t* outLength,
                     Function&& function) noexcept {
    return guarded([&] { return outText(function(langId), buffer, capacity, outLength); });
}

}  // namespace

extern "C" {

// Uses langIdToLocale from the outer namespace; ou_SpellCheck_langIdToLocale_w looks the same name
// up in SpellCheck. Keep the qualifiers when editing either one.
OuStatus* OU_CALL ou_langIdToLocale_w(unsigned short langId, wchar_t* buffer, std::size_t capacity,
                                      std::size_t* outLength) {
    return localeText(langId, buffer, capacity, outLength,
                      [](unsigned short id) { return ou::langIdToLocale(id); });
}

OuStatus* OU_CALL ou_getLanguageFileName_w(int langId, wchar_t const* baseName, std::size_t baseNameLength,
                                           wchar_t* buffer, std::size_t capacity, std::size_t* outLength) {
    return guarded([&] {
        // Null with length 0 means that no base name is given, and reaches the C++ function as
        // null. A non-null pointer with length 0 takes the other path and arrives as a pointer to
        // an empty text, so the C++ function can tell the two apart.
        if (!baseName && baseNameLength == 0)
            return outText(ou::getLanguageFileName(langId, nullptr), buffer, capacity, outLength);
        // The string behind c_str() is a temporary that lives to the end of the full statement, so
        // the pointer holds until outText is done.
        return outText(ou::getLanguageFileName(langId, inTextWithoutNul(baseName, baseNameLength).c_str()),
                       buffer, capacity, outLength);
    });
}

OuStatus* OU_CALL ou_getCloudFormatLocale_w(unsigned short langId, wchar_t* buffer, std::size_t capacity,
                                            std::size_t* outLength) {
    return localeText(langId, buffer, capacity, outLength,
                      [](unsigned short id) { return ou::getCloudFormatLocale(id); });
}

OuStatus* OU_CALL ou_SpellCheck_localeToLangId_w(wchar_t const* localeName, std::size_t length,
                                                 unsigned short* langId) {
    return valueOf(langId, [&] {
        // As with the base name above, null with length 0 is passed on as null and not as an empty
        // name.
        if (!localeName && length == 0) return spell::localeToLangId(nullptr);
        return spell::localeToLangId(inTextWithoutNul(localeName, length).c_str());
    });
}

OuStatus* OU_CALL ou_SpellCheck_langIdToLocale_w(unsigned short langId, wchar_t* buffer, std::size_t capacity,
                                                 std::size_t* outLength) {
    return localeText(langId, buffer, capacity, outLength,
                      [](unsigned short id) { return spell::langIdToLocale(id); });
}

OuStatus* OU_CALL ou_SpellCheck_langIdToSubLocaleSymbol_w(unsigned short langId, wchar_t* buffer,
                                                          std::size_t capacity, std::size_t* outLength) {
    return localeText(langId, buffer, capacity, outLength,
                      [](unsigned short id) { return spell::langIdToSubLocaleSymbol(id); });
}

OuStatus* OU_CALL ou_SpellCheck_langIdToNativeLanguageName_w(unsigned short langId, wchar_t* buffer,
                                                             std::size_t capacity, std::size_t* outLength) {
    return localeText(langId, buffer, capacity, outLength,
                      [](unsigned short id) { return spell::langIdToNativeLanguageName(id); });
}

OuStatus* OU_CALL ou_SpellCheck_getFallbackLanguage(unsigned short langId, wchar_t const* const* names,
                                                    std::size_t const* lengths, std::size_t count,
                                                    unsigned short* fallback) {
    return valueOf(fallback, [&] {
        // Null arrays are accepted only together with a count of 0, when the loop below reads
        // neither of them.
        if (count != 0 && (!names || !lengths)) throw ArgumentError("the names or their lengths are null");
        std::vector<std::wstring> dictionaryNames;
        dictionaryNames.reserve(count);
        // The arrays run in parallel: with a count of 2, names[0] goes with lengths[0] and
        // names[1] with lengths[1]. The C++ function takes whole strings that carry their length,
        // so inText is used here and not inTextWithoutNul.
        for (std::size_t i = 0; i < count; ++i) dictionaryNames.push_back(inText(names[i], lengths[i]));
        return spell::getFallbackLanguage(langId, dictionaryNames);
    });
}

OuStatus* OU_CALL ou_SpellCheck_getSpellCheckLanguages(OuWideStringList** dictionaryNames) {
    // The lambda only fills the vector that listed passes in; the list itself reaches the caller
    // through dictionaryNames.
    return listed(dictionaryNames,
                  [](std::vector<std::wstring>& items) { spell::getSpellCheckLanguages(items); });
}

OuStatus* OU_CALL ou_SpellCheck_isRtlLanguage(unsigned short langId, int* result) {
    // The C interface reports yes or no as an int, so the answer goes through asInt.
    return valueOf(result, [&] { return asInt(spell::isRtlLanguage(langId)); });
}

OuStatus* OU_CALL ou_SpellCheck_getDefaultUserLanguage(unsigned short* langId) {
    // Depends on no argument of the caller, so the out pointer is the only thing that can be wrong
    // with the call.
    return valueOf(langId, [] { return spell::getDefaultUserLanguage(); });
}

}  // extern "C"
