// Text toolbox: UTF-8/UTF-16 conversion, number and truth-value formatting and parsing,
// comparison, case mapping, trimming, splitting, search and replace, and wiping secrets.
// Narrow text is UTF-8, wide text UTF-16.
#pragma once

#include <string>
#include <vector>

#include "orvaniutils/export.h"

namespace orvaniutils {

// Conversions; invalid input becomes U+FFFD, a failed conversion an empty string.
ORVANIUTILS_API std::string toString(std::wstring const& text);
ORVANIUTILS_API std::string toString(wchar_t const* text);
ORVANIUTILS_API std::wstring toWideString(std::string const& text);
ORVANIUTILS_API std::wstring toWideString(char const* text);
ORVANIUTILS_API std::wstring toWideString(std::wstring const& text);

// Formatting.
ORVANIUTILS_API std::string toString(bool const& value);
ORVANIUTILS_API std::wstring toWideString(bool const& value);
ORVANIUTILS_API std::string toString(int const& value);
ORVANIUTILS_API std::string toString(long const& value);
ORVANIUTILS_API std::wstring toWideString(int const& value);
ORVANIUTILS_API std::wstring toWideString(unsigned int const& value);
ORVANIUTILS_API std::wstring toWideString(long const& value);
ORVANIUTILS_API std::wstring toWideString(unsigned long const& value);
ORVANIUTILS_API std::wstring toWideString(double const& value);

// Parsing, strtoul/strtol rules (base 0): 0 without digits, saturated on overflow.
ORVANIUTILS_API unsigned short toUnsignedShort(std::wstring const& text);
ORVANIUTILS_API unsigned long toUnsignedLong(std::wstring const& text);
ORVANIUTILS_API long toSignedLong(std::string const& text);
// Decimal only; the default unless the whole text is one number (leading blanks allowed).
ORVANIUTILS_API int parseInt(std::wstring const& text, int defaultValue);
// "true" or "false" in any case; anything else gives the default.
ORVANIUTILS_API bool toBool(std::string const& text, bool defaultValue);
ORVANIUTILS_API bool toBool(std::wstring const& text, bool defaultValue);

// Inspection and comparison.
ORVANIUTILS_API bool isASCIIString(std::string const& text);
// Space, tab, line feed, vertical tab, form feed, carriage return and no-break space (160).
ORVANIUTILS_API bool isWhiteSpace(int c);
ORVANIUTILS_API int caseInsensitiveStringCompare(std::string const& a, std::string const& b);
ORVANIUTILS_API int caseInsensitiveStringCompare(std::wstring const& a, std::wstring const& b);
ORVANIUTILS_API bool caseInsensitiveStringEquals(std::string const& a, std::string const& b);
ORVANIUTILS_API bool caseInsensitiveStringEquals(std::wstring const& a, std::wstring const& b);
ORVANIUTILS_API bool startsWith(std::string const& text, std::string const& prefix);
ORVANIUTILS_API bool endsWith(std::string const& text, std::string const& suffix);
ORVANIUTILS_API bool endsWith(std::wstring const& text, std::wstring const& suffix);

// Case mapping of ASCII letters only (the run-time library's default locale).
ORVANIUTILS_API std::string toUppercase(std::string const& text);
ORVANIUTILS_API std::string toLowercase(std::string const& text);
ORVANIUTILS_API std::wstring toLowercase(std::wstring const& text);

// Trimming of isWhiteSpace characters; narrow bytes from 0x80 up are never white space.
ORVANIUTILS_API std::string trimleft(std::string const& text);
ORVANIUTILS_API std::wstring trimleft(std::wstring const& text);
ORVANIUTILS_API std::string trimright(std::string const& text);
ORVANIUTILS_API std::wstring trimright(std::wstring const& text);
ORVANIUTILS_API std::string trim(std::string const& text);
ORVANIUTILS_API std::wstring trim(std::wstring const& text);

// Replaces occurrences left to right without overlap; inserted text is not searched again.
// The narrow form works on the UTF-16 form of its arguments.
ORVANIUTILS_API void replaceAll(std::wstring& text, std::wstring search, std::wstring replacement);
ORVANIUTILS_API void replaceAll(std::string& text, std::string search, std::string replacement);
ORVANIUTILS_API void replaceAll(std::wstring& text, wchar_t oldUnit, wchar_t newUnit);

// A copy of text with escape put in front of every occurrence of target.
template <class String>
String escapeCharacter(String const& text, String const& target, String const& escape);
extern template ORVANIUTILS_API std::string escapeCharacter<std::string>(std::string const&,
                                                                         std::string const&,
                                                                         std::string const&);
extern template ORVANIUTILS_API std::wstring escapeCharacter<std::wstring>(std::wstring const&,
                                                                           std::wstring const&,
                                                                           std::wstring const&);

// Removes blanks as the core-utility service defines them.
ORVANIUTILS_API void clearBlanks(std::wstring& text);

// Appends the non-empty runs between characters of the delimiter set; the list is not
// cleared first.
ORVANIUTILS_API void split(std::string const& text, std::vector<std::string>& tokens,
                           std::string const& delimiters);
ORVANIUTILS_API void split(std::wstring const& text, std::vector<std::wstring>& tokens,
                           std::wstring const& delimiters);

// Zero-fills the current contents through writes the optimiser keeps, then empties the
// string; the buffer stays allocated.
template <class String>
void secureEraseString(String& text);
extern template ORVANIUTILS_API void secureEraseString<std::string>(std::string&);
extern template ORVANIUTILS_API void secureEraseString<std::wstring>(std::wstring&);

// ---- Identifier escaping and validation (XMPP addresses, e-mail, telephone, SIP) ----

// Shape of node@domain: at least 5 units; a last "@" that is not first, not last and not
// preceded by "@"; a last "." at least two units after it and not last; no space after the
// last "@"; no line feed anywhere.
ORVANIUTILS_API bool isValidJid(std::string const& jid);
ORVANIUTILS_API bool isValidJid(std::wstring const& jid);
// Escapes the node (the text before the last "@") with the XMPP escape sequences, every
// backslash included; the rest is left alone. An address isValidJid rejects comes back as is.
ORVANIUTILS_API std::string escapeJid(std::string const& jid);
ORVANIUTILS_API std::wstring escapeJid(std::wstring const& jid);
// Undoes the lower-case escape sequences anywhere in the text, "\5c" last.
ORVANIUTILS_API std::string unescapeJid(std::string const& jid);
ORVANIUTILS_API std::wstring unescapeJid(std::wstring const& jid);
// The node (still escaped) of an address isValidJid accepts; empty otherwise.
ORVANIUTILS_API std::string getJidNode(std::string jid);
// local@domain: 1 to 256 of [A-Za-z0-9_+.%-] before the first "@", then a label of 1 to 65
// and one or more dotted labels of 1 to 26 ASCII letters, digits and hyphens, each label
// starting with a letter or digit.
ORVANIUTILS_API bool isValidEmail(std::string const& address);
// Blanks, an optional leading "+", then only blanks, digits and ( ) - , * # .
ORVANIUTILS_API bool isValidPhoneNumber(std::string const& number);
// 0 to 9, "*", "#" and "+".
ORVANIUTILS_API bool isValidDigit(wchar_t c);
// The core-utility service's SIP address check.
ORVANIUTILS_API bool isValidSipUri(std::string const& uri);
// user@host followed by dial characters (commas, digits, "#", "*"); no scheme.
ORVANIUTILS_API bool isValidSipUriWithDTMF(std::string const& uri);
// The first and last three bytes around "********"; a text of up to three bytes, whole,
// followed by it. Texts of up to six bytes stay fully readable.
ORVANIUTILS_API std::string maskString(std::string const& text);
// "&", "<" and ">" as entities; quotation marks and apostrophes are left alone.
ORVANIUTILS_API std::string escapeXMLCharacters(std::string const& text);
ORVANIUTILS_API std::wstring escapeXMLCharacters(std::wstring const& text);

// ---- URL and number encodings ----

// A Windows path from a file URI: the scheme is dropped, %20 %5E %25 %7B %7D are undone (in that
// order) and slashes become backslashes. Invalid UTF-8 comes back as U+FFFD.
ORVANIUTILS_API std::string encodeFileUriAsPath(std::string const& uri);
// Percent-escapes blank < > { } | \ ^ ~ [ ] ` and '; "%" and everything else stay, so a partly
// escaped URL can be passed again. Invalid UTF-8 comes back as U+FFFD.
ORVANIUTILS_API std::string encodeURL(std::string url);
// Undoes the escapes %XX of the codes 0x20 to 0xFF byte by byte; any other "%" stays.
ORVANIUTILS_API std::string decodeURL(std::string const& url);
// True when the text begins with "http", case-sensitive.
ORVANIUTILS_API bool isWebUrl(std::string const& url);
ORVANIUTILS_API bool isWebUrl(std::wstring const& url);
// Stores the text between the first "://" and the next "/" (port and user information
// included); empty when the URL holds no "://".
ORVANIUTILS_API void getHostnameFromUrl(std::string const& url, std::string& hostname);
ORVANIUTILS_API void getHostnameFromUrl(std::wstring const& url, std::wstring& hostname);
// Lower-case hexadecimal digits, no prefix, no leading zeros.
ORVANIUTILS_API std::string decimalToHexString(unsigned long value);
// Hexadecimal text with optional 0x, up to the first other character; 0 without digits,
// 4294967295 beyond 32 bits.
ORVANIUTILS_API unsigned long hexStringToDecimal(std::string const& text);
// "#rrggbb" from a Windows colour value 0x00BBGGRR.
ORVANIUTILS_API std::string decimalToRGBString(unsigned long colour);
// Two lower-case hexadecimal digits per byte, no separators.
ORVANIUTILS_API std::string hexToString(std::vector<unsigned char> const& bytes);
// The system's message for a Windows error code without its line break, or "Unknown error".
ORVANIUTILS_API std::wstring errorCodeAsString(unsigned long code);

}  // namespace orvaniutils
