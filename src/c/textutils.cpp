// The text and identifier family and the URL and number encodings through the C interface:
// each function hands its arguments to the C++ function of the same name.
#include "orvaniutils/c/textutils.h"

#include <string>
#include <vector>

#include "interface.h"
#include "orvaniutils/textutils.h"
#include "textrules.h"

using namespace orvaniutils::c_interface;
namespace ou = orvaniutils;

namespace {

// Runs a function of two texts and stores its int. It serves both orderings and yes-or-no
// questions; callers with a bool answer wrap it in asInt inside their lambda.
template <class Char, class Compare>
OuStatus* compared(Char const* a, std::size_t aLength, Char const* b, std::size_t bLength, int* result,
                   Compare&& compare) noexcept {
    return guarded([&]() -> OuStatus* {
        int& answer = outParameter(result);
        // The objects made by input live until the end of this statement, so the references that
        // get() hands out stay valid while compare runs. The answer is assigned only after compare
        // has returned, so a throw stores nothing.
        answer = compare(input(a, aLength).get(), input(b, bLength).get());
        return nullptr;
    });
}

// Runs a function of a text and two further texts of the same character type. C++ does not fix the
// order in which the three inputs are evaluated, so when more than one of them is bad, which error
// is reported is open.
template <class Char, class Function>
OuStatus* withTwoArguments(Char const* text, std::size_t length, Char const* first, std::size_t firstLength,
                           Char const* second, std::size_t secondLength, Char* buffer, std::size_t capacity,
                           std::size_t* outLength, Function&& function) noexcept {
    return guarded([&] {
        return outText(function(input(text, length).get(), input(first, firstLength).get(),
                                input(second, secondLength).get()),
                       buffer, capacity, outLength);
    });
}

// Turns the in-place ou::replaceAll into a function that returns its result, as the macro below
// needs. The text is taken by value, so the edit hits a copy and the caller's input stays as it
// was. Search and replacement are also copies and are not used again, so they can be moved.
template <class Char>
Text<Char> replacedCopy(Text<Char> text, Text<Char> search, Text<Char> replacement) {
    ou::replaceAll(text, std::move(search), std::move(replacement));
    return text;
}

// Returns what ou::getHostnameFromUrl stores in its out argument. The hostname starts empty, so a
// URL for which nothing is stored gives an empty text and not an error.
template <class Char>
Text<Char> hostnameOf(Text<Char> const& url) {
    Text<Char> hostname;
    ou::getHostnameFromUrl(url, hostname);
    return hostname;
}

// Path for results made from a number and not from a text. The callers' lambdas capture their
// parameters by reference, which holds because function runs before this call returns.
template <class Char, class Function>
OuStatus* formatted(Char* buffer, std::size_t capacity, std::size_t* outLength,
                    Function&& function) noexcept {
    return guarded([&] { return outText(function(), buffer, capacity, outLength); });
}

// Char is deduced from the text and List from the out pointer, so one body serves narrow and wide
// lists. The two must match, since the lambda takes a vector of Text<Char>.
template <class List, class Char>
OuStatus* splitInto(Char const* text, std::size_t length, Char const* delimiters,
                    std::size_t delimitersLength, List** tokens) noexcept {
    return listed(tokens, [&](std::vector<Text<Char>>& items) {
        ou::split(input(text, length).get(), items, input(delimiters, delimitersLength).get());
    });
}

}  // namespace

// Defines a whole exported function. The call argument is an expression that must use the lambda's
// own parameter names: t for the text, x for the first argument, y for the second. The lambda
// captures nothing, so the expression cannot reach the buffer or the lengths. Commas inside
// replacedCopy(t, x, y) do no harm, because the parentheses keep it one macro argument. C linkage
// comes from the place of use, so use it inside the extern "C" block.
#define OU_TEXT_WITH_TWO_TEXTS(name, Char, call)                                                             \
    OuStatus* OU_CALL name(Char const* text, std::size_t length, Char const* first, std::size_t firstLength, \
                           Char const* second, std::size_t secondLength, Char* buffer, std::size_t capacity, \
                           std::size_t* outLength) {                                                         \
        return withTwoArguments(                                                                             \
            text, length, first, firstLength, second, secondLength, buffer, capacity, outLength,             \
            [](Text<Char> const& t, Text<Char> const& x, Text<Char> const& y) { return call; });             \
    }
extern "C" {

// The input is wide and the output narrow, so this cannot go through OU_TEXT_TO_TEXT, which is
// given a single character type.
OuStatus* OU_CALL ou_toUtf8(wchar_t const* text, std::size_t length, char* buffer, std::size_t capacity,
                            std::size_t* outLength) {
    return guarded(
        [&] { return outText(ou::toString(input(text, length).get()), buffer, capacity, outLength); });
}

// The reverse direction, again with two character types. The result need not have as many units as
// the input, so do not derive the capacity from length.
OuStatus* OU_CALL ou_toUtf16(char const* text, std::size_t length, wchar_t* buffer, std::size_t capacity,
                             std::size_t* outLength) {
    return guarded(
        [&] { return outText(ou::toWideString(input(text, length).get()), buffer, capacity, outLength); });
}

OuStatus* OU_CALL ou_formatBool_u8(int value, char* buffer, std::size_t capacity, std::size_t* outLength) {
    // The comparison does two things: any value but 0, such as 2, counts as true, and the argument
    // becomes a bool. Passing value itself would format it as a number, as ou_formatInt_u8 does.
    return formatted(buffer, capacity, outLength, [&] { return ou::toString(value != 0); });
}

OuStatus* OU_CALL ou_formatBool_w(int value, wchar_t* buffer, std::size_t capacity, std::size_t* outLength) {
    return formatted(buffer, capacity, outLength, [&] { return ou::toWideString(value != 0); });
}

OuStatus* OU_CALL ou_formatInt_u8(int value, char* buffer, std::size_t capacity, std::size_t* outLength) {
    return formatted(buffer, capacity, outLength, [&] { return ou::toString(value); });
}

OuStatus* OU_CALL ou_formatInt_w(int value, wchar_t* buffer, std::size_t capacity, std::size_t* outLength) {
    return formatted(buffer, capacity, outLength, [&] { return ou::toWideString(value); });
}

OuStatus* OU_CALL ou_formatUnsigned_w(unsigned int value, wchar_t* buffer, std::size_t capacity,
                                      std::size_t* outLength) {
    // The value stays unsigned up to toWideString. Through ou_formatInt_w, 4294967295 would arrive
    // as -1.
    return formatted(buffer, capacity, outLength, [&] { return ou::toWideString(value); });
}

OuStatus* OU_CALL ou_formatDouble_w(double value, wchar_t* buffer, std::size_t capacity,
                                    std::size_t* outLength) {
    return formatted(buffer, capacity, outLength, [&] { return ou::toWideString(value); });
}

OuStatus* OU_CALL ou_toUnsignedShort_w(wchar_t const* text, std::size_t length, unsigned short* value) {
    // The lambda only turns text into a number; reading the input and storing the value are left
    // to parsed, as in the other functions that read a number or a bool.
    return parsed(text, length, value, [](std::wstring const& t) { return ou::toUnsignedShort(t); });
}

OuStatus* OU_CALL ou_toUnsignedLong_w(wchar_t const* text, std::size_t length, unsigned long* value) {
    return parsed(text, length, value, [](std::wstring const& t) { return ou::toUnsignedLong(t); });
}

OuStatus* OU_CALL ou_toSignedLong_u8(char const* text, std::size_t length, long* value) {
    return parsed(text, length, value, [](std::string const& t) { return ou::toSignedLong(t); });
}

OuStatus* OU_CALL ou_parseInt_w(wchar_t const* text, std::size_t length, int defaultValue, int* value) {
    // The default is handed to ou::parseInt along with the text. Nothing in the int that comes
    // back marks it as the default, so a caller that must tell the difference needs a default that
    // cannot be a real value.
    return parsed(text, length, value, [&](std::wstring const& t) { return ou::parseInt(t, defaultValue); });
}

OuStatus* OU_CALL ou_toBool_u8(char const* text, std::size_t length, int defaultValue, int* value) {
    // Any default but 0 counts as true, so 5 and 1 mean the same.
    return parsed(text, length, value,
                  [&](std::string const& t) { return asInt(ou::toBool(t, defaultValue != 0)); });
}

OuStatus* OU_CALL ou_toBool_w(wchar_t const* text, std::size_t length, int defaultValue, int* value) {
    return parsed(text, length, value,
                  [&](std::wstring const& t) { return asInt(ou::toBool(t, defaultValue != 0)); });
}

// Defines a whole function, so no semicolon follows. The last argument is an expression in t, the
// text, and the second one sets its character type and with it the ou:: overload that is called.
OU_TEXT_TO_ANSWER(ou_isASCIIString_u8, char, ou::isASCIIString(t))

OuStatus* OU_CALL ou_isWhiteSpace(int character, int* result) {
    return guarded([&]() -> OuStatus* {
        // The character is passed on as the int it came as, without narrowing it to char or
        // wchar_t first.
        outParameter(result) = asInt(ou::isWhiteSpace(character));
        return nullptr;
    });
}

OuStatus* OU_CALL ou_caseInsensitiveStringCompare_u8(char const* a, std::size_t aLength, char const* b,
                                                     std::size_t bLength, int* result) {
    return compared(a, aLength, b, bLength, result, [](std::string const& x, std::string const& y) {
        // This int goes out as it is, without asInt, so it must not be read as the yes-or-no
        // answer of the Equals functions below.
        return ou::caseInsensitiveStringCompare(x, y);
    });
}

OuStatus* OU_CALL ou_caseInsensitiveStringCompare_w(wchar_t const* a, std::size_t aLength, wchar_t const* b,
                                                    std::size_t bLength, int* result) {
    return compared(a, aLength, b, bLength, result, [](std::wstring const& x, std::wstring const& y) {
        return ou::caseInsensitiveStringCompare(x, y);
    });
}

OuStatus* OU_CALL ou_caseInsensitiveStringEquals_u8(char const* a, std::size_t aLength, char const* b,
                                                    std::size_t bLength, int* result) {
    return compared(a, aLength, b, bLength, result, [](std::string const& x, std::string const& y) {
        // Here the bool goes through asInt, so the caller gets an answer and not an ordering.
        return asInt(ou::caseInsensitiveStringEquals(x, y));
    });
}

OuStatus* OU_CALL ou_caseInsensitiveStringEquals_w(wchar_t const* a, std::size_t aLength, wchar_t const* b,
                                                   std::size_t bLength, int* result) {
    return compared(a, aLength, b, bLength, result, [](std::wstring const& x, std::wstring const& y) {
        return asInt(ou::caseInsensitiveStringEquals(x, y));
    });
}

OuStatus* OU_CALL ou_startsWith_u8(char const* text, std::size_t length, char const* prefix,
                                   std::size_t prefixLength, int* result) {
    // The order of the arguments matters: the text becomes x and the prefix y. With the text abc
    // and the prefix ab the question is whether abc starts with ab; swapped, it would be the
    // reverse question.
    return compared(text, length, prefix, prefixLength, result,
                    [](std::string const& x, std::string const& y) { return asInt(ou::startsWith(x, y)); });
}

OuStatus* OU_CALL ou_endsWith_u8(char const* text, std::size_t length, char const* suffix,
                                 std::size_t suffixLength, int* result) {
    // Same order as for the prefix: x is the whole text and y the ending looked for.
    return compared(text, length, suffix, suffixLength, result,
                    [](std::string const& x, std::string const& y) { return asInt(ou::endsWith(x, y)); });
}

OuStatus* OU_CALL ou_endsWith_w(wchar_t const* text, std::size_t length, wchar_t const* suffix,
                                std::size_t suffixLength, int* result) {
    return compared(text, length, suffix, suffixLength, result,
                    [](std::wstring const& x, std::wstring const& y) { return asInt(ou::endsWith(x, y)); });
}

// The _u8 and _w names differ in the character type given here, which must fit the suffix: the
// name is not checked against it.
OU_TEXT_TO_TEXT(ou_toUppercase_u8, char, ou::toUppercase(t))
OU_TEXT_TO_TEXT(ou_toLowercase_u8, char, ou::toLowercase(t))
OU_TEXT_TO_TEXT(ou_toLowercase_w, wchar_t, ou::toLowercase(t))
OU_TEXT_TO_TEXT(ou_trimleft_u8, char, ou::trimleft(t))
OU_TEXT_TO_TEXT(ou_trimleft_w, wchar_t, ou::trimleft(t))
OU_TEXT_TO_TEXT(ou_trimright_u8, char, ou::trimright(t))
OU_TEXT_TO_TEXT(ou_trimright_w, wchar_t, ou::trimright(t))
OU_TEXT_TO_TEXT(ou_trim_u8, char, ou::trim(t))
OU_TEXT_TO_TEXT(ou_trim_w, wchar_t, ou::trim(t))

OU_TEXT_WITH_TWO_TEXTS(ou_replaceAll_u8, char, replacedCopy(t, x, y))
OU_TEXT_WITH_TWO_TEXTS(ou_replaceAll_w, wchar_t, replacedCopy(t, x, y))
OuStatus* OU_CALL ou_replaceAllUnits_w(wchar_t const* text, std::size_t length, wchar_t oldUnit,
                                       wchar_t newUnit, wchar_t* buffer, std::size_t capacity,
                                       std::size_t* outLength) {
    // The lambda takes the string by value because replaceAll edits it in place; the edited copy
    // is what it returns.
    return transformed(text, length, buffer, capacity, outLength, [&](std::wstring t) {
        // Two wchar_t arguments select the overload for single units. On Windows a character
        // beyond U+FFFF takes two units, so it cannot be named here; ou_replaceAll_w takes whole
        // texts.
        ou::replaceAll(t, oldUnit, newUnit);
        return t;
    });
}

// The first extra text of the C function arrives as x and the second as y, so their order in the
// call must match that of ou::escapeCharacter.
OU_TEXT_WITH_TWO_TEXTS(ou_escapeCharacter_u8, char, ou::escapeCharacter(t, x, y))
OU_TEXT_WITH_TWO_TEXTS(ou_escapeCharacter_w, wchar_t, ou::escapeCharacter(t, x, y))
OuStatus* OU_CALL ou_clearBlanks_w(wchar_t const* text, std::size_t length, wchar_t* buffer,
                                   std::size_t capacity, std::size_t* outLength) {
    return transformed(text, length, buffer, capacity, outLength, [](std::wstring t) {
        // Works in place and its result is taken from t, so the return below is needed to pass the
        // text on.
        ou::clearBlanks(t);
        return t;
    });
}

OuStatus* OU_CALL ou_split_u8(char const* text, std::size_t length, char const* delimiters,
                              std::size_t delimitersLength, OuStringList** tokens) {
    // The type of tokens makes this a narrow list. The result is a list handle, so there is no
    // buffer or capacity here.
    return splitInto(text, length, delimiters, delimitersLength, tokens);
}

OuStatus* OU_CALL ou_split_w(wchar_t const* text, std::size_t length, wchar_t const* delimiters,
                             std::size_t delimitersLength, OuWideStringList** tokens) {
    return splitInto(text, length, delimiters, delimitersLength, tokens);
}

// In this group the OU_RULE_ macros differ from the OU_TEXT_ ones: they take the bare name of a
// function in ou::internal and not an expression in t.
OU_TEXT_TO_ANSWER(ou_isValidJid_u8, char, ou::isValidJid(t))
OU_TEXT_TO_ANSWER(ou_isValidJid_w, wchar_t, ou::isValidJid(t))
OU_RULE_TEXT(ou_escapeJid_u8, char, ou::internal::escapeJid)
OU_RULE_TEXT(ou_escapeJid_w, wchar_t, ou::internal::escapeJid)
OU_TEXT_TO_TEXT(ou_unescapeJid_u8, char, ou::unescapeJid(t))
OU_TEXT_TO_TEXT(ou_unescapeJid_w, wchar_t, ou::unescapeJid(t))
OU_TEXT_TO_TEXT(ou_getJidNode_u8, char, ou::getJidNode(t))
OU_RULE_ANSWER(ou_isValidEmail_u8, char, ou::internal::isValidEmail)
OU_TEXT_TO_ANSWER(ou_isValidPhoneNumber_u8, char, ou::isValidPhoneNumber(t))

OuStatus* OU_CALL ou_isValidDigit(wchar_t unit, int* result) {
    return guarded([&]() -> OuStatus* {
        // Judges a single wchar_t, so there is no text or length to check; the out pointer is all
        // that can be wrong.
        outParameter(result) = asInt(ou::isValidDigit(unit));
        return nullptr;
    });
}

OU_TEXT_TO_ANSWER(ou_isValidSipUri_u8, char, ou::isValidSipUri(t))
OU_TEXT_TO_ANSWER(ou_isValidSipUriWithDTMF_u8, char, ou::isValidSipUriWithDTMF(t))
OU_TEXT_TO_TEXT(ou_maskString_u8, char, ou::maskString(t))
OU_TEXT_TO_TEXT(ou_escapeXMLCharacters_u8, char, ou::escapeXMLCharacters(t))
OU_TEXT_TO_TEXT(ou_escapeXMLCharacters_w, wchar_t, ou::escapeXMLCharacters(t))

OU_TEXT_TO_TEXT(ou_encodeFileUriAsPath_u8, char, ou::encodeFileUriAsPath(t))
OU_RULE_TEXT(ou_encodeURL_u8, char, ou::internal::encodeURL)
OU_TEXT_TO_TEXT(ou_decodeURL_u8, char, ou::decodeURL(t))
OU_TEXT_TO_ANSWER(ou_isWebUrl_u8, char, ou::isWebUrl(t))
OU_TEXT_TO_ANSWER(ou_isWebUrl_w, wchar_t, ou::isWebUrl(t))

OU_TEXT_TO_TEXT(ou_getHostnameFromUrl_u8, char, hostnameOf(t))
OU_TEXT_TO_TEXT(ou_getHostnameFromUrl_w, wchar_t, hostnameOf(t))

OuStatus* OU_CALL ou_decimalToHexString(unsigned long value, char* buffer, std::size_t capacity,
                                        std::size_t* outLength) {
    // The lambda hands the unsigned long on without a cast, so the whole range of the type reaches
    // the C++ function.
    return formatted(buffer, capacity, outLength, [&] { return ou::decimalToHexString(value); });
}

OuStatus* OU_CALL ou_hexStringToDecimal_u8(char const* text, std::size_t length, unsigned long* value) {
    return parsed(text, length, value, [](std::string const& t) { return ou::hexStringToDecimal(t); });
}

OuStatus* OU_CALL ou_decimalToRGBString(unsigned long colour, char* buffer, std::size_t capacity,
                                        std::size_t* outLength) {
    // The number is not split into channels here; which byte counts as which colour is settled in
    // ou::decimalToRGBString.
    return formatted(buffer, capacity, outLength, [&] { return ou::decimalToRGBString(colour); });
}

OuStatus* OU_CALL ou_hexToString(unsigned char const* bytes, std::size_t count, char* buffer,
                                 std::size_t capacity, std::size_t* outLength) {
    return guarded([&] {
        // Null is accepted with a count of 0: both iterators below are then null and the copy is
        // empty. With any other count the copy would read through the null pointer, so that is
        // refused first.
        if (!bytes && count != 0) throw ArgumentError("the bytes are null while their count is not 0");
        // The C++ function takes a vector, so the caller's bytes are copied once.
        std::vector<unsigned char> const copy(bytes, bytes + count);
        return outText(ou::hexToString(copy), buffer, capacity, outLength);
    });
}

OuStatus* OU_CALL ou_errorCodeAsString(unsigned long code, wchar_t* buffer, std::size_t capacity,
                                       std::size_t* outLength) {
    // The code is the caller's argument and is not fetched from the system here, so a caller
    // should save it before other calls can replace it.
    return formatted(buffer, capacity, outLength, [&] { return ou::errorCodeAsString(code); });
}

}  // extern "C"
