/* The text and identifier family and the URL and number encodings through the C interface.
 * Each function gives what the C++ function of orvaniutils/textutils.h of the same name gives;
 * the conventions (text in and out, status, size query) are those of orvaniutils/c/base.h.
 * Parameters named `text, length` are input text, `buffer, capacity, length` output text. */
#ifndef ORVANIUTILS_C_TEXTUTILS_H
#define ORVANIUTILS_C_TEXTUTILS_H

#include "orvaniutils/c/base.h"

/* Declares a flat C surface for converting, formatting, parsing, comparing, rewriting and encoding
   text. Each function returns an OuStatus pointer, so the answer itself comes back through
   pointers: a number or a yes/no through the last parameter, text through buffer, capacity and
   outLength, and a split through a new list handle. C has no overloads, so a suffix separates the
   forms of one operation, _u8 for char text and _w for wchar_t text. No function takes a context,
   so the calls need no order among themselves. */
OU_EXTERN_C_BEGIN

/* ---- Conversions (toString and toWideString of text) ---- */
OU_API OuStatus* OU_CALL ou_toUtf8(wchar_t const* text, size_t length, char* buffer, size_t capacity,
                                   size_t* outLength);
/* The input length counts chars while the output is in wchar_t units, so the two counts differ for
   one text: the euro sign is three UTF-8 bytes but one UTF-16 unit, and a character outside the
   basic plane is four bytes and two units. In the other direction one unit can need three bytes,
   so an input length is no measure for a UTF-8 buffer. */
OU_API OuStatus* OU_CALL ou_toUtf16(char const* text, size_t length, wchar_t* buffer, size_t capacity,
                                    size_t* outLength);

/* ---- Formatting (toString and toWideString of values): long is int on Windows ---- */
OU_API OuStatus* OU_CALL ou_formatBool_u8(int value, char* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_formatBool_w(int value, wchar_t* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_formatInt_u8(int value, char* buffer, size_t capacity, size_t* outLength);
/* This covers long as well because both types are 32 bits wide on Windows. In decimal the longest
   value, -2147483648, takes 11 characters with its sign. */
OU_API OuStatus* OU_CALL ou_formatInt_w(int value, wchar_t* buffer, size_t capacity, size_t* outLength);
/* Unsigned values need their own entry point: 4294967295 passed through the int version would
   arrive as -1. */
OU_API OuStatus* OU_CALL ou_formatUnsigned_w(unsigned int value, wchar_t* buffer, size_t capacity,
                                             size_t* outLength);
OU_API OuStatus* OU_CALL ou_formatDouble_w(double value, wchar_t* buffer, size_t capacity, size_t* outLength);

/* ---- Parsing ---- */
OU_API OuStatus* OU_CALL ou_toUnsignedShort_w(wchar_t const* text, size_t length, unsigned short* value);
/* Takes no default, unlike ou_parseInt_w and ou_toBool below, so the caller has no fallback value
   of its own to recognise. On Windows unsigned long stays 32 bits in 64-bit programs too. Pass the
   address of exactly that type, since a wider variable would have only part of its bytes written. */
OU_API OuStatus* OU_CALL ou_toUnsignedLong_w(wchar_t const* text, size_t length, unsigned long* value);
/* The signed range on Windows is -2147483648 to 2147483647, also in 64-bit programs. */
OU_API OuStatus* OU_CALL ou_toSignedLong_u8(char const* text, size_t length, long* value);
/* *value alone cannot tell a parsed number from the default when the two are equal: with a default
   of 0, the text "0" and a text that falls back to the default both leave 0. Choose a default
   outside the expected range where the difference matters. */
OU_API OuStatus* OU_CALL ou_parseInt_w(wchar_t const* text, size_t length, int defaultValue, int* value);
OU_API OuStatus* OU_CALL ou_toBool_u8(char const* text, size_t length, int defaultValue, int* value);
OU_API OuStatus* OU_CALL ou_toBool_w(wchar_t const* text, size_t length, int defaultValue, int* value);

/* ---- Inspection and comparison ---- */
OU_API OuStatus* OU_CALL ou_isASCIIString_u8(char const* text, size_t length, int* result);
/* The parameter is an int, so a plain char is widened on the way in. Where char is signed, the
   byte 0xA0 arrives as -96 and not as 160. */
OU_API OuStatus* OU_CALL ou_isWhiteSpace(int character, int* result);
/* Negative, 0 or positive. */
OU_API OuStatus* OU_CALL ou_caseInsensitiveStringCompare_u8(char const* a, size_t aLength, char const* b,
                                                            size_t bLength, int* result);
/* Only the sign of *result carries meaning, and equality is 0. The Equals functions below answer a
   yes/no instead, so exchanging one for the other without changing the test inverts it. */
OU_API OuStatus* OU_CALL ou_caseInsensitiveStringCompare_w(wchar_t const* a, size_t aLength, wchar_t const* b,
                                                           size_t bLength, int* result);
OU_API OuStatus* OU_CALL ou_caseInsensitiveStringEquals_u8(char const* a, size_t aLength, char const* b,
                                                           size_t bLength, int* result);
OU_API OuStatus* OU_CALL ou_caseInsensitiveStringEquals_w(wchar_t const* a, size_t aLength, wchar_t const* b,
                                                          size_t bLength, int* result);
OU_API OuStatus* OU_CALL ou_startsWith_u8(char const* text, size_t length, char const* prefix,
                                          size_t prefixLength, int* result);
/* The text comes first and the suffix second. Both are the same pair of types, so the compiler
   accepts them swapped and the question asked is then a different one. */
OU_API OuStatus* OU_CALL ou_endsWith_u8(char const* text, size_t length, char const* suffix,
                                        size_t suffixLength, int* result);
OU_API OuStatus* OU_CALL ou_endsWith_w(wchar_t const* text, size_t length, wchar_t const* suffix,
                                       size_t suffixLength, int* result);

/* ---- Case mapping and trimming ---- */
OU_API OuStatus* OU_CALL ou_toUppercase_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                           size_t* outLength);
OU_API OuStatus* OU_CALL ou_toLowercase_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                           size_t* outLength);
OU_API OuStatus* OU_CALL ou_toLowercase_w(wchar_t const* text, size_t length, wchar_t* buffer,
                                          size_t capacity, size_t* outLength);
/* The three trims write a copy to the buffer instead of moving a pointer into the text, and the
   new length comes through outLength. For two spaces, "ab" and one space (length 5), trimming the
   left leaves 3 characters, the right 4, and both sides 2. */
OU_API OuStatus* OU_CALL ou_trimleft_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                        size_t* outLength);
OU_API OuStatus* OU_CALL ou_trimleft_w(wchar_t const* text, size_t length, wchar_t* buffer, size_t capacity,
                                       size_t* outLength);
OU_API OuStatus* OU_CALL ou_trimright_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                         size_t* outLength);
OU_API OuStatus* OU_CALL ou_trimright_w(wchar_t const* text, size_t length, wchar_t* buffer, size_t capacity,
                                        size_t* outLength);
OU_API OuStatus* OU_CALL ou_trim_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                    size_t* outLength);
OU_API OuStatus* OU_CALL ou_trim_w(wchar_t const* text, size_t length, wchar_t* buffer, size_t capacity,
                                   size_t* outLength);

/* ---- Replacing, escaping, splitting ---- */
/* The replaced copy of the text; an empty search text replaces nothing, as in C++. */
OU_API OuStatus* OU_CALL ou_replaceAll_u8(char const* text, size_t length, char const* search,
                                          size_t searchLength, char const* replacement,
                                          size_t replacementLength, char* buffer, size_t capacity,
                                          size_t* outLength);
/* The result can outgrow the text: replacing "." by "--" in "a.b" turns 3 units into 4. A buffer
   as long as the input is therefore not always enough. */
OU_API OuStatus* OU_CALL ou_replaceAll_w(wchar_t const* text, size_t length, wchar_t const* search,
                                         size_t searchLength, wchar_t const* replacement,
                                         size_t replacementLength, wchar_t* buffer, size_t capacity,
                                         size_t* outLength);
/* Swaps single wchar_t units one for one, so the length does not change. A character outside the
   basic plane takes two UTF-16 units and cannot be given as oldUnit or newUnit. */
OU_API OuStatus* OU_CALL ou_replaceAllUnits_w(wchar_t const* text, size_t length, wchar_t oldUnit,
                                              wchar_t newUnit, wchar_t* buffer, size_t capacity,
                                              size_t* outLength);
/* The target and the escape are texts with their own lengths, not single characters. The three
   inputs have identical types, so their order (text, target, escape) is not checked by the
   compiler. */
OU_API OuStatus* OU_CALL ou_escapeCharacter_u8(char const* text, size_t length, char const* target,
                                               size_t targetLength, char const* escape, size_t escapeLength,
                                               char* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_escapeCharacter_w(wchar_t const* text, size_t length, wchar_t const* target,
                                              size_t targetLength, wchar_t const* escape, size_t escapeLength,
                                              wchar_t* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_clearBlanks_w(wchar_t const* text, size_t length, wchar_t* buffer,
                                          size_t capacity, size_t* outLength);
/* A new list of the non-empty runs between delimiters; the caller releases it. */
OU_API OuStatus* OU_CALL ou_split_u8(char const* text, size_t length, char const* delimiters,
                                     size_t delimitersLength, OuStringList** tokens);
/* Because empty runs are dropped, "a,,b" split at "," gives two tokens, "a" and "b". A token's
   index therefore does not tell which field it came from when fields may be empty. */
OU_API OuStatus* OU_CALL ou_split_w(wchar_t const* text, size_t length, wchar_t const* delimiters,
                                    size_t delimitersLength, OuWideStringList** tokens);

/* ---- Identifiers ---- */
OU_API OuStatus* OU_CALL ou_isValidJid_u8(char const* text, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_isValidJid_w(wchar_t const* text, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_escapeJid_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                         size_t* outLength);
/* Escaping can lengthen the text, so do not take the input length as the size of the result. */
OU_API OuStatus* OU_CALL ou_escapeJid_w(wchar_t const* text, size_t length, wchar_t* buffer, size_t capacity,
                                        size_t* outLength);
OU_API OuStatus* OU_CALL ou_unescapeJid_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                           size_t* outLength);
OU_API OuStatus* OU_CALL ou_unescapeJid_w(wchar_t const* text, size_t length, wchar_t* buffer,
                                          size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getJidNode_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                          size_t* outLength);
OU_API OuStatus* OU_CALL ou_isValidEmail_u8(char const* text, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_isValidPhoneNumber_u8(char const* text, size_t length, int* result);
/* Looks at one wchar_t unit, not at a text with a length, so checking a whole string takes one
   call per unit. */
OU_API OuStatus* OU_CALL ou_isValidDigit(wchar_t unit, int* result);
OU_API OuStatus* OU_CALL ou_isValidSipUri_u8(char const* text, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_isValidSipUriWithDTMF_u8(char const* text, size_t length, int* result);
/* The input is const and the masked text is a separate copy, so the caller still holds the
   unmasked text afterwards. */
OU_API OuStatus* OU_CALL ou_maskString_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                          size_t* outLength);
/* An escaped character takes more room than the plain one: an ampersand written as its XML entity
   is five characters. */
OU_API OuStatus* OU_CALL ou_escapeXMLCharacters_u8(char const* text, size_t length, char* buffer,
                                                   size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_escapeXMLCharacters_w(wchar_t const* text, size_t length, wchar_t* buffer,
                                                  size_t capacity, size_t* outLength);

/* ---- URL and number encodings ---- */
OU_API OuStatus* OU_CALL ou_encodeFileUriAsPath_u8(char const* text, size_t length, char* buffer,
                                                   size_t capacity, size_t* outLength);
/* In percent encoding one byte becomes three characters, so an accented letter of two UTF-8 bytes
   takes six. Allow for a result longer than the text. */
OU_API OuStatus* OU_CALL ou_encodeURL_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                         size_t* outLength);
/* A percent-encoded zero byte stands for a NUL inside the text, so go by outLength for the end of
   the result and not by the first NUL. */
OU_API OuStatus* OU_CALL ou_decodeURL_u8(char const* text, size_t length, char* buffer, size_t capacity,
                                         size_t* outLength);
OU_API OuStatus* OU_CALL ou_isWebUrl_u8(char const* text, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_isWebUrl_w(wchar_t const* text, size_t length, int* result);
OU_API OuStatus* OU_CALL ou_getHostnameFromUrl_u8(char const* text, size_t length, char* buffer,
                                                  size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_getHostnameFromUrl_w(wchar_t const* text, size_t length, wchar_t* buffer,
                                                 size_t capacity, size_t* outLength);
/* A 32-bit value has at most eight significant hexadecimal digits: 255 is FF and 4294967295 is
   FFFFFFFF. */
OU_API OuStatus* OU_CALL ou_decimalToHexString(unsigned long value, char* buffer, size_t capacity,
                                               size_t* outLength);
/* The reverse direction: the digits FF stand for 255. More than eight significant digits stand for
   a number that a 32-bit unsigned long cannot hold. */
OU_API OuStatus* OU_CALL ou_hexStringToDecimal_u8(char const* text, size_t length, unsigned long* value);
OU_API OuStatus* OU_CALL ou_decimalToRGBString(unsigned long colour, char* buffer, size_t capacity,
                                               size_t* outLength);
/* The input is raw bytes bounded by count, so a zero byte is data and does not end it. */
OU_API OuStatus* OU_CALL ou_hexToString(unsigned char const* bytes, size_t count, char* buffer,
                                        size_t capacity, size_t* outLength);
/* The code is passed by value. Keep it in a variable when asking for the size first and the text
   second, because a fresh GetLastError() between the two calls may return a different code. */
OU_API OuStatus* OU_CALL ou_errorCodeAsString(unsigned long code, wchar_t* buffer, size_t capacity,
                                              size_t* outLength);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_TEXTUTILS_H */
