// The C++ names of OrvaniUtils' text and identifier, encoding, MIME and file type, folder,
// configuration, language, time, environment, registry, command, thread, SHA-256, secure-string and
// dispatcher families over the C interface, header-only: the client's own compiler builds it, so only the C
// interface crosses the DLL boundary and any C++ compiler and standard library will do (MSVC, clang-cl,
// another MinGW). The functions take and give std::string (UTF-8) and std::wstring (UTF-16) and throw where
// the C++ interface throws; a status of the C interface becomes orvaniutils::Error (std::bad_alloc for
// OU_OUT_OF_MEMORY).
//
// A client uses either this layer or the C++ interface of orvaniutils/*.h, not both in one
// translation unit: the names are the same. They live in the inline namespace c_layer, so that
// their symbols never meet those of the DLL's C++ interface.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "orvaniutils/c/orvaniutils.h"

// The Windows time record, as <windows.h> declares it; callers that fill or read one include
// <windows.h>.
typedef struct _SYSTEMTIME SYSTEMTIME;
// A registry key, as <windows.h> declares it.
struct HKEY__;
// Repeating a typedef with the same meaning is legal C++, so <windows.h> may come before or after
// this header as long as its strict handle types are on. The struct stays incomplete here: the
// registry functions below pass the key along as a pointer and do not look into it.
typedef struct HKEY__* HKEY;

namespace orvaniutils {
inline namespace c_layer {

// A failed status other than OU_OUT_OF_MEMORY, with its code kept for callers that need to tell
// the causes apart. Running out of memory arrives as std::bad_alloc, which is not derived from
// this class, so a handler for Error alone does not catch it.
class Error : public std::runtime_error {
public:
    // std::runtime_error copies the message. That copy is needed because check() releases the
    // status that holds the original text while the exception is on its way out.
    Error(OuStatusCode code, char const* message) : std::runtime_error(message), code_(code) {}
    OuStatusCode code() const noexcept { return code_; }

private:
    OuStatusCode code_;
};

namespace detail {

// A stateless deleter type instead of a function pointer, so that StatusOwner is no larger than
// the pointer it owns.
struct StatusRelease {
    void operator()(OuStatus* status) const noexcept { ou_Status_Release(status); }
};
using StatusOwner = std::unique_ptr<OuStatus, StatusRelease>;

// Turns a C status into control flow: null means success and returns at once, while a non-null
// status ends in a throw. The status is consumed here, so the caller must not release it or read
// it afterwards.
inline void check(OuStatus* status) {
    if (!status) return;
    // Owning the status before anything is read from it means that both throws below release it
    // during unwinding. The exception object, with its copy of the message, is built before the
    // unwinding starts, so the message is still valid when Error reads it.
    StatusOwner const owner(status);
    OuStatusCode const code = ou_Status_GetCode(status);
    if (code == OU_OUT_OF_MEMORY) throw std::bad_alloc();
    throw Error(code, ou_Status_GetMessage(status));
}

// Tells textOut whether the characters are a secret. Keep is the default; the two readers in
// SecureStringUtils pass Wipe.
enum class Plain { Keep, Wipe };

// Zero-fills through writes the optimiser keeps.
template <class Char>
void wipe(Char* units, std::size_t count) noexcept {
    // Writes through a volatile pointer count as observable behaviour, so they stay even though
    // nothing reads the memory afterwards. The count is in characters and the loop runs over
    // bytes: 10 wchar_t units, at 2 bytes each on Windows, clear 20 bytes.
    volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(units);
    for (std::size_t i = 0; i < count * sizeof(Char); ++i) bytes[i] = 0;
}

// Short results come through a buffer on the stack, which is wiped afterwards for a secret;
// a longer one is asked for its size first.
template <class Char, class Call>
std::basic_string<Char> textOut(Call&& call, Plain plain = Plain::Keep) {
    // The capacity includes the terminating NUL, so a text of up to 255 units fits and costs one
    // call and no second round. A text of 256 units or more goes on to the loop below.
    constexpr std::size_t kLocalUnits = 256;
    Char local[kLocalUnits];
    std::size_t length = 0;
    // The callable must accept a buffer, a capacity in units and a place for the length, and may
    // be called several times for one result. It must therefore capture inputs that stay alive and
    // unchanged until textOut returns.
    OuStatus* status = call(local, kLocalUnits, &length);
    if (!status) {
        // Built from the pointer and the reported length, not up to the first NUL, so a NUL inside
        // the text is kept.
        std::basic_string<Char> result(local, length);
        if (plain == Plain::Wipe) wipe(local, length);
        return result;
    }
    // Asked again while the text keeps growing (a folder another thread sets, for one).
    std::basic_string<Char> result;
    // Each round allocates what the previous call reported. For a text of 300 units the first call
    // fails with the length 300, the string becomes 300 long, and the next call gets a capacity of
    // 301. If the text has meanwhile grown to 320, that call fails too and a further round uses
    // 321.
    while (status) {
        // Too small a buffer is the one failure worth another try. For another code check() throws
        // and takes the status with it, so the release on the next line is reached just for the
        // retry case.
        if (ou_Status_GetCode(status) != OU_BUFFER_TOO_SMALL) check(status);
        ou_Status_Release(status);
        result.assign(length, Char());
        // The string's terminator slot takes the NUL the function writes.
        status = call(&result[0], result.size() + 1, &length);
    }
    // The text may have become shorter between two calls. The string is then longer than what was
    // written, and this cuts it to the length of the last, successful call.
    result.resize(length);
    return result;
}

// Fits the C functions that take one text and give one text. Input and result are separate
// strings, so a caller may assign the result to the variable it passed in, as clearBlanks does.
// The result has the same character width as the input.
template <class Char, class Function>
std::basic_string<Char> transform(std::basic_string<Char> const& text, Function function) {
    return textOut<Char>([&](Char* buffer, std::size_t capacity, std::size_t* length) {
        return function(text.data(), text.size(), buffer, capacity, length);
    });
}

// Passes three texts in the order given, then the output buffer. They share one type, so the
// compiler does not notice a swap; the order must be that of the C function's parameters.
template <class Char, class Function>
std::basic_string<Char> withTwoTexts(std::basic_string<Char> const& text,
                                     std::basic_string<Char> const& first,
                                     std::basic_string<Char> const& second, Function function) {
    return textOut<Char>([&](Char* buffer, std::size_t capacity, std::size_t* length) {
        return function(text.data(), text.size(), first.data(), first.size(), second.data(), second.size(),
                        buffer, capacity, length);
    });
}

// For yes-or-no questions about one text. A "no" comes back as false, whereas a failure to find
// the answer throws, so false does not hide an error.
template <class Char, class Function>
bool answer(std::basic_string<Char> const& text, Function function) {
    int result = 0;
    check(function(text.data(), text.size(), &result));
    return result != 0;
}

// Calls a C function whose last parameter is an out pointer, with that pointer added after the
// listed arguments. Value must be exactly the type the function writes: a bool question therefore
// asks for value<int> and compares with 0, since a bool* does not convert to int*.
template <class Value, class Function, class... Arguments>
Value value(Function function, Arguments... arguments) {
    // Starts from zero, so the variable has a defined value before the C function gets its
    // address.
    Value result{};
    check(function(arguments..., &result));
    return result;
}

// Adds copies of the list's items behind what the vector already holds; a caller that wants a
// fresh list must clear the vector first. The list itself is consumed.
template <class List, class Char, class GetCount, class GetItem, class Release>
void appendList(List* list, std::vector<std::basic_string<Char>>& tokens, GetCount getCount, GetItem getItem,
                Release release) {
    // Takes the list over before the first call that can throw. Whether getItem fails or the
    // vector runs out of memory, the list is released; items added up to then stay in the vector.
    std::unique_ptr<List, Release> const owner(list, release);
    std::size_t const count = getCount(list);
    for (std::size_t i = 0; i < count; ++i) {
        Char const* text = nullptr;
        std::size_t length = 0;
        check(getItem(list, i, &text, &length));
        // The item's text belongs to the list, which is released on return, so it has to be copied
        // here and not kept as a pointer.
        tokens.emplace_back(text, length);
    }
}

}  // namespace detail

// ---- Text and identifiers (orvaniutils/textutils.h) ----

inline std::string toString(std::wstring const& text) {
    return detail::textOut<char>(
        [&](char* b, std::size_t c, std::size_t* l) { return ou_toUtf8(text.data(), text.size(), b, c, l); });
}
// Null counts as an empty text. The overload also matters for the choice of function: without it a
// wide literal would go to the bool overload below, because pointer to bool is a standard
// conversion and wins over the conversion to std::wstring.
inline std::string toString(wchar_t const* text) { return toString(std::wstring(text ? text : L"")); }
inline std::wstring toWideString(std::string const& text) {
    return detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_toUtf16(text.data(), text.size(), b, c, l);
    });
}
// As with the wide pointer above, this keeps a narrow literal away from the bool overload, and
// null gives an empty text.
inline std::wstring toWideString(char const* text) { return toWideString(std::string(text ? text : "")); }
// A plain copy without a call to the library, so code that handles both widths can call
// toWideString without asking which one it has.
inline std::wstring toWideString(std::wstring const& text) { return text; }

inline std::string toString(bool const& value) {
    return detail::textOut<char>(
        [&](char* b, std::size_t c, std::size_t* l) { return ou_formatBool_u8(value, b, c, l); });
}
inline std::wstring toWideString(bool const& value) {
    return detail::textOut<wchar_t>(
        [&](wchar_t* b, std::size_t c, std::size_t* l) { return ou_formatBool_w(value, b, c, l); });
}
inline std::string toString(int const& value) {
    return detail::textOut<char>(
        [&](char* b, std::size_t c, std::size_t* l) { return ou_formatInt_u8(value, b, c, l); });
}
// On Windows long and int both have 32 bits, so the cast loses nothing. The long and unsigned long
// overloads of toWideString rest on the same fact.
inline std::string toString(long const& value) { return toString(static_cast<int>(value)); }
inline std::wstring toWideString(int const& value) {
    return detail::textOut<wchar_t>(
        [&](wchar_t* b, std::size_t c, std::size_t* l) { return ou_formatInt_w(value, b, c, l); });
}
inline std::wstring toWideString(unsigned int const& value) {
    return detail::textOut<wchar_t>(
        [&](wchar_t* b, std::size_t c, std::size_t* l) { return ou_formatUnsigned_w(value, b, c, l); });
}
inline std::wstring toWideString(long const& value) { return toWideString(static_cast<int>(value)); }
inline std::wstring toWideString(unsigned long const& value) {
    return toWideString(static_cast<unsigned int>(value));
}
inline std::wstring toWideString(double const& value) {
    return detail::textOut<wchar_t>(
        [&](wchar_t* b, std::size_t c, std::size_t* l) { return ou_formatDouble_w(value, b, c, l); });
}

// The template argument has to match the out parameter of the C function, here unsigned short, as
// the address of that variable is what the function receives. The same holds for the number
// readers that follow.
inline unsigned short toUnsignedShort(std::wstring const& text) {
    return detail::value<unsigned short>(ou_toUnsignedShort_w, text.data(), text.size());
}
inline unsigned long toUnsignedLong(std::wstring const& text) {
    return detail::value<unsigned long>(ou_toUnsignedLong_w, text.data(), text.size());
}
inline long toSignedLong(std::string const& text) {
    return detail::value<long>(ou_toSignedLong_u8, text.data(), text.size());
}
// The default is handed to the C function as its last input, so the choice between the parsed
// number and the default is made there and not in this header.
inline int parseInt(std::wstring const& text, int defaultValue) {
    return detail::value<int>(ou_parseInt_w, text.data(), text.size(), defaultValue);
}
// The C interface has no bool: the default goes in as 1 or 0 and the answer comes back as an int,
// for which anything but 0 is true.
inline bool toBool(std::string const& text, bool defaultValue) {
    return detail::value<int>(ou_toBool_u8, text.data(), text.size(), defaultValue ? 1 : 0) != 0;
}
inline bool toBool(std::wstring const& text, bool defaultValue) {
    return detail::value<int>(ou_toBool_w, text.data(), text.size(), defaultValue ? 1 : 0) != 0;
}

inline bool isASCIIString(std::string const& text) { return detail::answer(text, ou_isASCIIString_u8); }
inline bool isWhiteSpace(int c) { return detail::value<int>(ou_isWhiteSpace, c) != 0; }

// Generates one overload for a text type from the matching C function. The int goes out untouched
// because its sign or zero carries the result, while the TEST macro further down reduces it to a
// bool. The macros are undefined after use so that they do not leak into the client's code.
#define ORVANIUTILS_C_LAYER_COMPARISON(name, Type, cName)                         \
    inline int name(Type const& a, Type const& b) {                               \
        return detail::value<int>(cName, a.data(), a.size(), b.data(), b.size()); \
    }
ORVANIUTILS_C_LAYER_COMPARISON(caseInsensitiveStringCompare, std::string, ou_caseInsensitiveStringCompare_u8)
ORVANIUTILS_C_LAYER_COMPARISON(caseInsensitiveStringCompare, std::wstring, ou_caseInsensitiveStringCompare_w)
#undef ORVANIUTILS_C_LAYER_COMPARISON
#define ORVANIUTILS_C_LAYER_TEST(name, Type, cName)                                    \
    inline bool name(Type const& a, Type const& b) {                                   \
        return detail::value<int>(cName, a.data(), a.size(), b.data(), b.size()) != 0; \
    }
ORVANIUTILS_C_LAYER_TEST(caseInsensitiveStringEquals, std::string, ou_caseInsensitiveStringEquals_u8)
ORVANIUTILS_C_LAYER_TEST(caseInsensitiveStringEquals, std::wstring, ou_caseInsensitiveStringEquals_w)
ORVANIUTILS_C_LAYER_TEST(startsWith, std::string, ou_startsWith_u8)
ORVANIUTILS_C_LAYER_TEST(endsWith, std::string, ou_endsWith_u8)
ORVANIUTILS_C_LAYER_TEST(endsWith, std::wstring, ou_endsWith_w)
#undef ORVANIUTILS_C_LAYER_TEST

#define ORVANIUTILS_C_LAYER_TRANSFORM(name, Type, cName) \
    inline Type name(Type const& text) { return detail::transform(text, cName); }
#define ORVANIUTILS_C_LAYER_ANSWER(name, Type, cName) \
    inline bool name(Type const& text) { return detail::answer(text, cName); }
ORVANIUTILS_C_LAYER_TRANSFORM(toUppercase, std::string, ou_toUppercase_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(toLowercase, std::string, ou_toLowercase_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(toLowercase, std::wstring, ou_toLowercase_w)
ORVANIUTILS_C_LAYER_TRANSFORM(trimleft, std::string, ou_trimleft_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(trimleft, std::wstring, ou_trimleft_w)
ORVANIUTILS_C_LAYER_TRANSFORM(trimright, std::string, ou_trimright_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(trimright, std::wstring, ou_trimright_w)
ORVANIUTILS_C_LAYER_TRANSFORM(trim, std::string, ou_trim_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(trim, std::wstring, ou_trim_w)
ORVANIUTILS_C_LAYER_ANSWER(isValidJid, std::string, ou_isValidJid_u8)
ORVANIUTILS_C_LAYER_ANSWER(isValidJid, std::wstring, ou_isValidJid_w)
ORVANIUTILS_C_LAYER_TRANSFORM(escapeJid, std::string, ou_escapeJid_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(escapeJid, std::wstring, ou_escapeJid_w)
ORVANIUTILS_C_LAYER_TRANSFORM(unescapeJid, std::string, ou_unescapeJid_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(unescapeJid, std::wstring, ou_unescapeJid_w)
ORVANIUTILS_C_LAYER_ANSWER(isValidEmail, std::string, ou_isValidEmail_u8)
ORVANIUTILS_C_LAYER_ANSWER(isValidPhoneNumber, std::string, ou_isValidPhoneNumber_u8)
ORVANIUTILS_C_LAYER_ANSWER(isValidSipUri, std::string, ou_isValidSipUri_u8)
ORVANIUTILS_C_LAYER_ANSWER(isValidSipUriWithDTMF, std::string, ou_isValidSipUriWithDTMF_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(maskString, std::string, ou_maskString_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(escapeXMLCharacters, std::string, ou_escapeXMLCharacters_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(escapeXMLCharacters, std::wstring, ou_escapeXMLCharacters_w)
ORVANIUTILS_C_LAYER_TRANSFORM(encodeFileUriAsPath, std::string, ou_encodeFileUriAsPath_u8)
ORVANIUTILS_C_LAYER_TRANSFORM(decodeURL, std::string, ou_decodeURL_u8)
ORVANIUTILS_C_LAYER_ANSWER(isWebUrl, std::string, ou_isWebUrl_u8)
ORVANIUTILS_C_LAYER_ANSWER(isWebUrl, std::wstring, ou_isWebUrl_w)
#undef ORVANIUTILS_C_LAYER_ANSWER
#undef ORVANIUTILS_C_LAYER_TRANSFORM

// The C++ interface takes these two by value.
inline std::string getJidNode(std::string jid) { return detail::transform(jid, ou_getJidNode_u8); }
inline std::string encodeURL(std::string url) { return detail::transform(url, ou_encodeURL_u8); }

// The result is complete before it is assigned, so text keeps its old value when the call throws.
// The two other replaceAll overloads work the same way.
inline void replaceAll(std::string& text, std::string search, std::string replacement) {
    text = detail::withTwoTexts(text, search, replacement, ou_replaceAll_u8);
}
inline void replaceAll(std::wstring& text, std::wstring search, std::wstring replacement) {
    text = detail::withTwoTexts(text, search, replacement, ou_replaceAll_w);
}
// Chosen when both arguments are single units and not strings. It has its own C function, which
// takes the two units by value and needs no lengths for them.
inline void replaceAll(std::wstring& text, wchar_t oldUnit, wchar_t newUnit) {
    text = detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_replaceAllUnits_w(text.data(), text.size(), oldUnit, newUnit, b, c, l);
    });
}

// The three strings have one type and go out in the order text, target, escape. Exchanging the
// last two compiles and changes the meaning.
inline std::string escapeCharacter(std::string const& text, std::string const& target,
                                   std::string const& escape) {
    return detail::withTwoTexts(text, target, escape, ou_escapeCharacter_u8);
}
inline std::wstring escapeCharacter(std::wstring const& text, std::wstring const& target,
                                    std::wstring const& escape) {
    return detail::withTwoTexts(text, target, escape, ou_escapeCharacter_w);
}

inline void clearBlanks(std::wstring& text) { text = detail::transform(text, ou_clearBlanks_w); }

// Adds the pieces behind whatever tokens already holds. When ou_split_u8 fails, check() throws
// before the vector is touched.
inline void split(std::string const& text, std::vector<std::string>& tokens, std::string const& delimiters) {
    OuStringList* list = nullptr;
    detail::check(ou_split_u8(text.data(), text.size(), delimiters.data(), delimiters.size(), &list));
    detail::appendList(list, tokens, ou_StringList_GetCount, ou_StringList_GetItem, ou_StringList_Release);
}
inline void split(std::wstring const& text, std::vector<std::wstring>& tokens,
                  std::wstring const& delimiters) {
    OuWideStringList* list = nullptr;
    detail::check(ou_split_w(text.data(), text.size(), delimiters.data(), delimiters.size(), &list));
    detail::appendList(list, tokens, ou_WideStringList_GetCount, ou_WideStringList_GetItem,
                       ou_WideStringList_Release);
}

inline bool isValidDigit(wchar_t c) { return detail::value<int>(ou_isValidDigit, c) != 0; }

// ---- URL and number encodings ----

inline void getHostnameFromUrl(std::string const& url, std::string& hostname) {
    hostname = detail::transform(url, ou_getHostnameFromUrl_u8);
}
inline void getHostnameFromUrl(std::wstring const& url, std::wstring& hostname) {
    hostname = detail::transform(url, ou_getHostnameFromUrl_w);
}
inline std::string decimalToHexString(unsigned long value) {
    return detail::textOut<char>(
        [&](char* b, std::size_t c, std::size_t* l) { return ou_decimalToHexString(value, b, c, l); });
}
inline unsigned long hexStringToDecimal(std::string const& text) {
    return detail::value<unsigned long>(ou_hexStringToDecimal_u8, text.data(), text.size());
}
inline std::string decimalToRGBString(unsigned long colour) {
    return detail::textOut<char>(
        [&](char* b, std::size_t c, std::size_t* l) { return ou_decimalToRGBString(colour, b, c, l); });
}
// Pointer and size go together, so zero bytes in the input are part of the data and do not end it.
inline std::string hexToString(std::vector<unsigned char> const& bytes) {
    return detail::textOut<char>([&](char* b, std::size_t c, std::size_t* l) {
        return ou_hexToString(bytes.data(), bytes.size(), b, c, l);
    });
}
inline std::wstring errorCodeAsString(unsigned long code) {
    return detail::textOut<wchar_t>(
        [&](wchar_t* b, std::size_t c, std::size_t* l) { return ou_errorCodeAsString(code, b, c, l); });
}

// ---- MIME types (orvaniutils/mimeutils.h) ----

namespace MimeUtils {
inline std::string getMimeType(std::string const& fileName) {
    return detail::transform(fileName, ou_getMimeType_u8);
}
inline bool isImage(std::string const& fileName) { return detail::answer(fileName, ou_isImage_u8); }
inline bool shouldOpen(std::string const& fileName) { return detail::answer(fileName, ou_shouldOpen_u8); }
}  // namespace MimeUtils

// ---- File types, path pieces and the client's folders (orvaniutils/fileutils.h) ----

class FileUtils {
public:
    // The class serves as a scope for static functions and has no objects. Each function passes
    // its texts as pointer and length to a C function and gets the result through the helpers in
    // detail, so a failed status surfaces as an exception.
    FileUtils() = delete;

    // The enumerators take their values from the C constants, which is what makes the cast in
    // getFileType a plain change of type. A new kind of file must be added to both enumerations.
    enum FileType {
        Unknown = OU_FILE_TYPE_UNKNOWN,
        Image = OU_FILE_TYPE_IMAGE,
        Audio = OU_FILE_TYPE_AUDIO,
        Video = OU_FILE_TYPE_VIDEO,
        Pdf = OU_FILE_TYPE_PDF,
        Package = OU_FILE_TYPE_PACKAGE,
        Document = OU_FILE_TYPE_DOCUMENT,
        Spreadsheet = OU_FILE_TYPE_SPREADSHEET,
        Slides = OU_FILE_TYPE_SLIDES,
    };

    // The variable behind the out pointer must be an OuFileType, as a FileType* would not convert
    // to the OuFileType* the C function takes. The cast follows after the value is back.
    static FileType getFileType(std::string const& path) {
        return static_cast<FileType>(detail::value<OuFileType>(ou_getFileType_u8, path.data(), path.size()));
    }
    // Hands out the library's own pointer, unlike the other texts here, which are copied into
    // strings. The caller must not free it.
    static const char* getFileTypeName(std::string const& path) {
        return detail::value<char const*>(ou_getFileTypeName_u8, path.data(), path.size());
    }
    static bool isImageFileType(std::string const& path) {
        return detail::answer(path, ou_isImageFileType_u8);
    }

    static bool fileExists(std::string const& path) { return detail::answer(path, ou_fileExists_u8); }
    static bool directoryExists(std::string const& path) {
        return detail::answer(path, ou_directoryExists_u8);
    }
    // The special values -1 and INT_MAX come back as ordinary results and not as exceptions, so
    // check for them before using the number as a length or adding sizes up.
    static int fileSize(std::string const& path) {
        return detail::value<int>(ou_fileSize_u8, path.data(), path.size());
    }
    static bool checkFileReadPermissions(std::string const& path) {
        return detail::answer(path, ou_checkFileReadPermissions_u8);
    }

    static void createDirectory(std::string const& path) {
        detail::check(ou_createDirectory_u8(path.data(), path.size()));
    }
    static void createParentDirectory(std::string const& path) {
        detail::check(ou_createParentDirectory_u8(path.data(), path.size()));
    }
    static void createMyOrvaniFilesDirectory(std::string const& location) {
        detail::check(ou_createMyOrvaniFilesDirectory_u8(location.data(), location.size()));
    }
    static void createMyOrvaniChatsDirectory(std::string const& location) {
        detail::check(ou_createMyOrvaniChatsDirectory_u8(location.data(), location.size()));
    }
    // There are two ways to fail: a rename that the C run-time refuses gives a non-zero number,
    // while a failed status throws. Success is 0, so the result must not be read as a bool.
    static int renameFile(std::string const& from, std::string const& to) {
        return detail::value<int>(ou_renameFile_u8, from.data(), from.size(), to.data(), to.size());
    }
    static int wrenameFile(std::wstring const& from, std::wstring const& to) {
        return detail::value<int>(ou_wrenameFile_w, from.data(), from.size(), to.data(), to.size());
    }
    static void removeFile(std::string const& path) {
        detail::check(ou_removeFile_u8(path.data(), path.size()));
    }
    // False means that the call went through without a copy being made; a failed status throws.
    // Callers that need the copy have to look at both.
    static bool copyFile(std::string const& from, std::string const& to, bool failIfExists) {
        return detail::value<int>(ou_copyFile_u8, from.data(), from.size(), to.data(), to.size(),
                                  failIfExists ? 1 : 0) != 0;
    }
    // No match is a successful call with an empty text, so the found flag is what decides. name
    // changes just when a file matched and keeps its old value otherwise. textOut may repeat the
    // call for a long name, and found then holds the answer of the last call, the one the text
    // comes from.
    static bool findMatchingFile(std::wstring const& pattern, std::wstring& name) {
        int found = 0;
        std::wstring text = detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
            return ou_findMatchingFile_w(pattern.data(), pattern.size(), &found, b, c, l);
        });
        if (found) name = std::move(text);
        return found != 0;
    }
    // The names are added to files, which is not cleared first; several calls with different
    // patterns can therefore collect into one vector.
    static void getFilesFromDirectory(std::wstring const& pattern, std::wstring const& namePart,
                                      std::vector<std::wstring>& files) {
        OuWideStringList* list = nullptr;
        detail::check(ou_getFilesFromDirectory_w(pattern.data(), pattern.size(), namePart.data(),
                                                 namePart.size(), &list));
        detail::appendList(list, files, ou_WideStringList_GetCount, ou_WideStringList_GetItem,
                           ou_WideStringList_Release);
    }
    static void getSubDirectories(std::wstring const& folder, bool recursive,
                                  std::vector<std::wstring>& folders) {
        OuWideStringList* list = nullptr;
        detail::check(ou_getSubDirectories_w(folder.data(), folder.size(), recursive ? 1 : 0, &list));
        detail::appendList(list, folders, ou_WideStringList_GetCount, ou_WideStringList_GetItem,
                           ou_WideStringList_Release);
    }
    static std::wstring getAbsolutePath(std::wstring const& path) {
        return detail::transform(path, ou_getAbsolutePath_w);
    }
    // The C function has no inputs, so its parameters are just the three that textOut supplies and
    // it can be passed directly, without a lambda.
    static std::wstring getDummyHtml() { return detail::textOut<wchar_t>(ou_getDummyHtml_w); }

    // The values are the sizes themselves, 32, 64, 100 and 128, which the C functions take as
    // unsigned numbers. A number outside these four that is cast to this type comes back as an
    // Error with OU_INVALID_ARGUMENT.
    enum AvatarImageSize {
        AvatarSmall32 = OU_AVATAR_SMALL_32,
        AvatarMedium64 = OU_AVATAR_MEDIUM_64,
        AvatarMedium100 = OU_AVATAR_MEDIUM_100,
        AvatarLarge128 = OU_AVATAR_LARGE_128,
    };
    static unsigned int getDpiAppropriateAvatarSize(unsigned int dpi, AvatarImageSize size) {
        return detail::value<unsigned int>(ou_getDpiAppropriateAvatarSize, dpi,
                                           static_cast<unsigned int>(size));
    }
    static std::string getDpiAppropriateAvatarIdentifier(unsigned int dpi, AvatarImageSize size) {
        return detail::textOut<char>([&](char* b, std::size_t c, std::size_t* l) {
            return ou_getDpiAppropriateAvatarIdentifier_u8(dpi, static_cast<unsigned int>(size), b, c, l);
        });
    }
    static unsigned int getImageSizeFromRepresentation(std::string const& representation) {
        return detail::value<unsigned int>(ou_getImageSizeFromRepresentation_u8, representation.data(),
                                           representation.size());
    }
    // The C interface has one function with a size where the C++ names have four, so each of the
    // four names fixes the size and shares the private helper.
    static std::string getSmallAvatar32Identifier() { return avatarIdentifier(AvatarSmall32); }
    static std::string getMediumAvatar64Identifier() { return avatarIdentifier(AvatarMedium64); }
    static std::string getMediumAvatar100Identifier() { return avatarIdentifier(AvatarMedium100); }
    static std::string getLargeAvatar128Identifier() { return avatarIdentifier(AvatarLarge128); }

    static std::string getFileExtension(std::string const& path) {
        return detail::transform(path, ou_getFileExtension_u8);
    }
    static std::wstring getFileExtension(std::wstring const& path) {
        return detail::transform(path, ou_getFileExtension_w);
    }
    static std::string getFileName(std::string const& path) {
        return detail::transform(path, ou_getFileName_u8);
    }
    static std::wstring getFileName(std::wstring const& path) {
        return detail::transform(path, ou_getFileName_w);
    }
    static std::string getParentDirectory(std::string const& path) {
        return detail::transform(path, ou_getParentDirectory_u8);
    }
    static std::wstring getParentDirectory(std::wstring const& path) {
        return detail::transform(path, ou_getParentDirectory_w);
    }
    static std::wstring getDestinationFolderNameW(std::wstring const& path) {
        return detail::transform(path, ou_getDestinationFolderNameW);
    }
    static std::string getFileUrl(std::string const& path) {
        return detail::transform(path, ou_getFileUrl_u8);
    }
    static std::string escapeFileName(std::string const& name) {
        return detail::transform(name, ou_escapeFileName_u8);
    }

    static std::string getAppIdentifier() { return detail::textOut<char>(ou_getAppIdentifier_u8); }
    static void setAppIdentifier(std::string identifier) {
        detail::check(ou_setAppIdentifier_u8(identifier.data(), identifier.size()));
    }
    static std::string getCompanyName() { return detail::textOut<char>(ou_getCompanyName_u8); }
    static void setCompanyName(std::string company) {
        detail::check(ou_setCompanyName_u8(company.data(), company.size()));
    }
    static std::wstring getInstallationDirectory() { return wideFolder(OU_FOLDER_INSTALLATION); }
    // Another thread may set a longer directory between the two calls that textOut makes for a
    // long path. The getter copes with that by asking once more with the new length.
    static void setInstallationDirectory(std::wstring directory) {
        detail::check(ou_setInstallationDirectory_w(directory.data(), directory.size()));
    }

    // This getter and the next can fail: the C function then gives OU_FAILED and the caller sees
    // an Error. Code that asks for them during start-up or in a destructor must be ready for that.
    static std::string getUserRoamingDir() { return folder(OU_FOLDER_USER_ROAMING); }
    static std::string getUserLocalAppDir() { return folder(OU_FOLDER_USER_LOCAL_APP); }
    static std::string getUserDocumentsDir() { return folder(OU_FOLDER_USER_DOCUMENTS); }
    static std::string getAllUsersProfileDir() { return folder(OU_FOLDER_ALL_USERS_PROFILE); }
    // The C interface offers the folders in both widths. Which helper a getter uses, folder or
    // wideFolder, is what fixes its return type, so switching the helper means changing the
    // signature that callers see. The spelling of the name is part of that signature too.
    static std::wstring getDektopPath() { return wideFolder(OU_FOLDER_DESKTOP); }
    static std::wstring getUserTempDirectory() { return wideFolder(OU_FOLDER_USER_TEMP); }
    static std::wstring getApplicationRunningDirectory() { return wideFolder(OU_FOLDER_APPLICATION_RUNNING); }
    static std::string getRoamingBaseDirectory() { return folder(OU_FOLDER_ROAMING_BASE); }
    static std::string getLocalAppBaseDirectory() { return folder(OU_FOLDER_LOCAL_APP_BASE); }
    static std::string getConfigDirectory() { return folder(OU_FOLDER_CONFIG); }
    static std::string getUserDataConfigDirectory() { return folder(OU_FOLDER_USER_DATA_CONFIG); }
    static std::string getCredentialsDirectory() { return folder(OU_FOLDER_CREDENTIALS); }
    static std::string getCustomEmoticonsDirectory() { return folder(OU_FOLDER_CUSTOM_EMOTICONS); }
    static std::string getLogDirectory() { return folder(OU_FOLDER_LOG); }
    static std::string getCertificatesDirectory() { return folder(OU_FOLDER_CERTIFICATES); }
    static std::string getDiagnosticsDirectory() { return folder(OU_FOLDER_DIAGNOSTICS); }
    static std::string getTelemetryDirectory() { return folder(OU_FOLDER_TELEMETRY); }
    static std::string getEdgeCacheDirectory() { return folder(OU_FOLDER_EDGE_CACHE); }
    static std::string getContactsDirectory() { return folder(OU_FOLDER_CONTACTS); }
    static std::string getPhotosDirectory() { return folder(OU_FOLDER_PHOTOS); }
    static std::string getUpgradeDirectory() { return folder(OU_FOLDER_UPGRADE); }
    static std::string getAvatarDirectoryName() { return folder(OU_FOLDER_AVATAR_NAME); }
    static std::string getAvatarDirectory() { return folder(OU_FOLDER_AVATAR); }
    static std::string getSpellCheckDictionaryDirectory() { return folder(OU_FOLDER_SPELL_CHECK_DICTIONARY); }
    static std::string getSpellCheckCustomDictionaryDirectory() {
        return folder(OU_FOLDER_SPELL_CHECK_CUSTOM);
    }
    static std::string getSpellCheckUserDictionaryDirectory() { return folder(OU_FOLDER_SPELL_CHECK_USER); }

    static std::string getHistoryFileName(std::string const& name) {
        return detail::transform(name, ou_getHistoryFileName_u8);
    }
    static std::string getMyOrvaniFilesLocation(std::string const& location, std::string const& fallback) {
        return withLocation(location, fallback, ou_getMyOrvaniFilesLocation_u8);
    }
    static std::string getMyOrvaniFilesDirectory(std::string const& location, std::string const& fallback) {
        return withLocation(location, fallback, ou_getMyOrvaniFilesDirectory_u8);
    }
    // Borrows the three-text helper: location, fallback and user take the places of text, first
    // and second, which matches the parameter order of the C function.
    static std::string getAutosaveChatsDirectoryForSignedInUser(std::string const& location,
                                                                std::string const& fallback,
                                                                std::string const& user) {
        return detail::withTwoTexts(location, fallback, user, ou_getAutosaveChatsDirectoryForSignedInUser_u8);
    }

private:
    static std::string avatarIdentifier(AvatarImageSize size) {
        return detail::textOut<char>([&](char* b, std::size_t c, std::size_t* l) {
            return ou_getAvatarIdentifier_u8(static_cast<unsigned int>(size), b, c, l);
        });
    }
    static std::string folder(OuClientFolder which) {
        return detail::textOut<char>(
            [&](char* b, std::size_t c, std::size_t* l) { return ou_getClientFolder_u8(which, b, c, l); });
    }
    static std::wstring wideFolder(OuClientFolder which) {
        return detail::textOut<wchar_t>(
            [&](wchar_t* b, std::size_t c, std::size_t* l) { return ou_getClientFolder_w(which, b, c, l); });
    }
    // Fits the C functions that take location and fallback and then the buffer. The function is a
    // template parameter so that its exact pointer type, calling convention included, is deduced.
    template <class Function>
    static std::string withLocation(std::string const& location, std::string const& fallback,
                                    Function function) {
        return detail::textOut<char>([&](char* b, std::size_t c, std::size_t* l) {
            return function(location.data(), location.size(), fallback.data(), fallback.size(), b, c, l);
        });
    }
};

// ---- The client's time base (orvaniutils/timeutils.h) ----

// SYSTEMTIME is declared above as the C++ interface declares it. The functions giving one
// are templates only so that the record needs to be complete where they are called, not here.
class TimeUtils {
public:
    // Two units of time occur here, both as long long: microseconds and the whole seconds of
    // time_t. The compiler cannot tell them apart, so go by the function's name when passing or
    // storing a value.
    TimeUtils() = delete;

    static long long UTCNowInMicroseconds() {
        return detail::value<long long>(ou_TimeUtils_UTCNowInMicroseconds);
    }
    static long long LocalNowInMicroseconds() {
        return detail::value<long long>(ou_TimeUtils_LocalNowInMicroseconds);
    }
    static std::wstring UTCNowInIso8601() { return detail::textOut<wchar_t>(ou_TimeUtils_UTCNowInIso8601_w); }
    // Just the address of the record is used here, which is why an incomplete SYSTEMTIME is
    // enough. The pointer refers to the caller's record and is needed no longer than the call
    // lasts.
    static long long SystemTimeToMicroseconds(SYSTEMTIME const& time) {
        return detail::value<long long>(ou_TimeUtils_SystemTimeToMicroseconds, record(time));
    }
    template <class Time = SYSTEMTIME>
    static Time MicrosecondsToSystemTime(long long microseconds) {
        return given<Time>(ou_TimeUtils_MicrosecondsToSystemTime, microseconds);
    }
    static long long SystemTimeToTime_t(SYSTEMTIME const& time) {
        return detail::value<long long>(ou_TimeUtils_SystemTimeToTime_t, record(time));
    }
    template <class Time = SYSTEMTIME>
    static Time Time_tToSystemTime(long long seconds) {
        return given<Time>(ou_TimeUtils_Time_tToSystemTime, seconds);
    }
    static long long MicrosecondsToTime_t(long long microseconds) {
        return detail::value<long long>(ou_TimeUtils_MicrosecondsToTime_t, microseconds);
    }
    static long long Time_tToMicroseconds(long long const& seconds) {
        return detail::value<long long>(ou_TimeUtils_Time_tToMicroseconds, seconds);
    }
    template <class Time = SYSTEMTIME>
    static Time LocalToUtc(Time const& localTime) {
        return given<Time>(ou_TimeUtils_LocalToUtcSystemTime, record(localTime));
    }
    // Pass a real long long. For an int argument the template above is the better match, as it
    // needs no conversion, and the size check in given() then stops the compilation.
    static long long LocalToUtc(long long localMicroseconds) {
        return detail::value<long long>(ou_TimeUtils_LocalToUtc, localMicroseconds);
    }
    template <class Time = SYSTEMTIME>
    static Time UtcToLocal(Time const& utcTime) {
        return given<Time>(ou_TimeUtils_UtcToLocalSystemTime, record(utcTime));
    }
    static long long UtcToLocal(long long utcMicroseconds) {
        return detail::value<long long>(ou_TimeUtils_UtcToLocal, utcMicroseconds);
    }
    static long long getMidnightOnSameDay(long long microseconds) {
        return detail::value<long long>(ou_TimeUtils_getMidnightOnSameDay, microseconds);
    }

private:
    // SYSTEMTIME and OuSystemTime have one layout.
    template <class Time>
    static OuSystemTime const* record(Time const& time) {
        return reinterpret_cast<OuSystemTime const*>(&time);
    }
    template <class Time, class Function, class Argument>
    static Time given(Function function, Argument argument) {
        // Checks the size at compile time, where Time must be complete. SYSTEMTIME consists of
        // eight 16-bit fields, 16 bytes, so an int with its 4 bytes is turned away. The order of
        // the fields is not checked: a type of the same size with another layout would pass and be
        // filled wrongly.
        static_assert(sizeof(Time) == sizeof(OuSystemTime), "a record of the SYSTEMTIME layout");
        // The C function writes straight into this zeroed record, so no field by field copy is
        // needed. If it fails, check() throws and the record is dropped.
        Time time{};
        detail::check(function(argument, reinterpret_cast<OuSystemTime*>(&time)));
        return time;
    }
};

// ---- The process's executable and the environment kind (orvaniutils/environmentutils.h) ----

enum EnvironmentType {
    EnvironmentTypeDefault = OU_ENVIRONMENT_DEFAULT,
    EnvironmentTypeFirst = OU_ENVIRONMENT_FIRST,
    EnvironmentTypeSecond = OU_ENVIRONMENT_SECOND,
};

class EnvironmentUtils {
public:
    EnvironmentUtils() = delete;

    static std::wstring getPathToExecutable() {
        return detail::textOut<wchar_t>(ou_EnvironmentUtils_getPathToExecutable_w);
    }
    static std::wstring getNameOfExecutable() {
        return detail::textOut<wchar_t>(ou_EnvironmentUtils_getNameOfExecutable_w);
    }
    static std::wstring getLocationOfExecutable() {
        return detail::textOut<wchar_t>(ou_EnvironmentUtils_getLocationOfExecutable_w);
    }
    // The C function reports an int, so the value is read as int and then cast; the enumerators
    // above are bound to the same constants.
    static EnvironmentType getEnvironmentType() {
        return static_cast<EnvironmentType>(detail::value<int>(ou_EnvironmentUtils_getEnvironmentType));
    }
};

// ---- The registry helpers (orvaniutils/registryutils.h) ----

class RegistryUtils {
public:
    RegistryUtils() = delete;

    static std::wstring getOrvaniRegistryRoot() {
        return detail::textOut<wchar_t>(ou_RegistryUtils_getOrvaniRegistryRoot_w);
    }
    // The C interface takes the key as a void pointer, which keeps the handle type out of its
    // declaration. The int is returned as the C function gave it, separate from a failed status,
    // which throws.
    static int RegDelnode(HKEY root, std::wstring subKey) {
        return detail::value<int>(ou_RegistryUtils_RegDelnode_w, static_cast<void*>(root), subKey.data(),
                                  subKey.size());
    }
    static std::wstring readRegistryKeyStringValue(HKEY root, std::wstring const& subKey,
                                                   std::wstring const& valueName, unsigned long access) {
        return detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
            return ou_RegistryUtils_readRegistryKeyStringValue_w(
                root, subKey.data(), subKey.size(), valueName.data(), valueName.size(), access, b, c, l);
        });
    }
    // The data comes before the value name here, while readRegistryKeyStringValue has the value
    // name in that place. Both are wide strings, so a mix-up compiles and writes the wrong value.
    static void setRegistryKeyStringValue(HKEY root, std::wstring const& subKey, std::wstring const& data,
                                          std::wstring const& valueName, unsigned long access) {
        detail::check(ou_RegistryUtils_setRegistryKeyStringValue_w(root, subKey.data(), subKey.size(),
                                                                   data.data(), data.size(), valueName.data(),
                                                                   valueName.size(), access));
    }
    static void setRegistryKeyDwordContexts(HKEY root, std::wstring const& subKey,
                                            unsigned long const& contexts, unsigned long access) {
        detail::check(ou_RegistryUtils_setRegistryKeyDwordContexts_w(root, subKey.data(), subKey.size(),
                                                                     contexts, access));
    }
    static std::wstring queryKeyforSubKeysAndValues(std::wstring keyPath) {
        return detail::transform(keyPath, ou_RegistryUtils_queryKeyforSubKeysAndValues_w);
    }
};

// ---- URL checks of the system (orvaniutils/urlutils.h) ----

namespace URLUtils {
// canonical may be null when just the answer matters. It is written when the URL could be
// canonized and otherwise left alone, so its old content must not be taken for a result after
// false.
inline bool CanonizeUrl(std::wstring const& url, std::wstring* canonical) {
    int canonized = 0;
    std::wstring text = detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_URLUtils_CanonizeUrl_w(url.data(), url.size(), &canonized, b, c, l);
    });
    if (canonized && canonical) *canonical = std::move(text);
    return canonized != 0;
}
inline bool checkUrlConnection(std::wstring const& url) {
    return detail::answer(url, ou_URLUtils_checkUrlConnection_w);
}
inline bool ValidURL(std::wstring const& url) { return detail::answer(url, ou_URLUtils_ValidURL_w); }
}  // namespace URLUtils

// ---- Configuration texts and converters (orvaniutils/configutils.h) ----

namespace ConfigUtils {
namespace detail {
// This inner detail namespace hides the outer one for the whole of ConfigUtils. That is why the
// code in here writes orvaniutils::detail in full for textOut, value and check, and plain detail
// for the three helpers of this namespace.
inline std::wstring text(OuConfigText which) {
    return orvaniutils::detail::textOut<wchar_t>(
        [&](wchar_t* b, std::size_t c, std::size_t* l) { return ou_ConfigUtils_getText_w(which, b, c, l); });
}
inline std::string narrowText(OuConfigText which) {
    return orvaniutils::detail::textOut<char>(
        [&](char* b, std::size_t c, std::size_t* l) { return ou_ConfigUtils_getText_u8(which, b, c, l); });
}
// The converters share one C function, and the first argument picks the enumeration the number
// belongs to. The result is a bare int, so a caller that casts it to another converter's type gets
// a wrong value without a warning.
inline int converted(OuConfigConverter converter, std::wstring const& text) {
    return orvaniutils::detail::value<int>(ou_ConfigUtils_convert_w, converter, text.data(), text.size());
}
}  // namespace detail

inline std::wstring TRUEStr() { return detail::text(OU_CONFIG_TRUE); }
inline std::wstring FALSEStr() { return detail::text(OU_CONFIG_FALSE); }
inline bool Converter(std::wstring const& text) {
    return detail::converted(OU_CONVERT_TRUE_FALSE, text) != 0;
}

namespace OnPremSsoType {
// Kerberos has the value 0 and NoOnPremSso the value 2. Testing such a value as a bool would
// therefore take Kerberos for "no" and the absence of single sign-on for "yes"; compare with the
// enumerators.
enum OrvaniOnPremSsoType {
    Kerberos = OU_SSO_KERBEROS,
    Certificate = OU_SSO_CERTIFICATE,
    NoOnPremSso = OU_SSO_NONE
};
inline OrvaniOnPremSsoType Converter(std::wstring const& text) {
    return static_cast<OrvaniOnPremSsoType>(detail::converted(OU_CONVERT_ON_PREM_SSO_TYPE, text));
}
}  // namespace OnPremSsoType

namespace ProductMode {
enum OrvaniProductMode {
    UnknownMode = OU_PRODUCT_MODE_UNKNOWN,
    DefaultMode = OU_PRODUCT_MODE_DEFAULT,
    PhoneMode = OU_PRODUCT_MODE_PHONE
};
inline OrvaniProductMode Converter(std::wstring const& text) {
    return static_cast<OrvaniProductMode>(detail::converted(OU_CONVERT_PRODUCT_MODE, text));
}
// UnknownMode and DefaultMode both give "Default", so the text cannot tell these two apart later.
// Inside this namespace the name hides the general toWideString overloads of orvaniutils, which
// need qualifying here.
inline std::wstring toWideString(OrvaniProductMode mode) {
    return orvaniutils::detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_ConfigUtils_productModeText_w(mode, b, c, l);
    });
}
}  // namespace ProductMode

namespace PresenceServer {
// The enumeration is unscoped, so its enumerators share the namespace with the functions RIVANO
// and KSP below; an enumerator with one of those names would not compile.
enum ServerType { RivanoServer = OU_PRESENCE_SERVER_RIVANO, KspServer = OU_PRESENCE_SERVER_KSP };
inline std::wstring RIVANO() { return detail::text(OU_CONFIG_PRESENCE_SERVER_RIVANO); }
inline std::wstring KSP() { return detail::text(OU_CONFIG_PRESENCE_SERVER_KSP); }
inline ServerType Converter(std::wstring const& text) {
    return static_cast<ServerType>(detail::converted(OU_CONVERT_PRESENCE_SERVER, text));
}
}  // namespace PresenceServer

namespace MediaPreference {
// The enumerators and the text functions differ just in their first letter: Audio is the number 0,
// audio() is a configuration text.
enum Media { Audio = OU_MEDIA_AUDIO, PreviewVideo = OU_MEDIA_PREVIEW_VIDEO, Video = OU_MEDIA_VIDEO };
inline std::wstring audio() { return detail::text(OU_CONFIG_MEDIA_AUDIO); }
inline std::wstring previewVideo() { return detail::text(OU_CONFIG_MEDIA_PREVIEW_VIDEO); }
inline std::wstring video() { return detail::text(OU_CONFIG_MEDIA_VIDEO); }
inline Media Converter(std::wstring const& text) {
    return static_cast<Media>(detail::converted(OU_CONVERT_MEDIA_PREFERENCE, text));
}
}  // namespace MediaPreference

class RVWUtils {
public:
    RVWUtils() = delete;
    static std::wstring getShowPhotosKey() { return detail::text(OU_CONFIG_RVW_SHOW_PHOTOS_KEY); }
    static std::wstring getPhotosCompactView() { return detail::text(OU_CONFIG_RVW_PHOTOS_COMPACT_VIEW); }
    static std::wstring getPhotosFullView() { return detail::text(OU_CONFIG_RVW_PHOTOS_FULL_VIEW); }
    // A configuration text and not a bool. It has its own entry in OuConfigText, apart from the
    // one TRUEStr uses, so the two must not be exchanged on the assumption that they are equal.
    static std::wstring getTrueValue() { return detail::text(OU_CONFIG_RVW_TRUE_VALUE); }
    static std::wstring getFalseValue() { return detail::text(OU_CONFIG_RVW_FALSE_VALUE); }
    static std::wstring getAccessiblePresenceKey() {
        return detail::text(OU_CONFIG_RVW_ACCESSIBLE_PRESENCE_KEY);
    }
    static std::wstring getEnableAccessiblePresenceValue() {
        return detail::text(OU_CONFIG_RVW_ENABLE_ACCESSIBLE_PRESENCE);
    }
    static std::wstring getDisableAccessiblePresenceValue() {
        return detail::text(OU_CONFIG_RVW_DISABLE_ACCESSIBLE_PRESENCE);
    }
};

namespace FileNames {
// The getters for the file name and the store name give narrow UTF-8 strings, unlike the other
// texts of ConfigUtils, and hence go through narrowText.
inline std::string OrvaniConfigUserXMLFileName() { return detail::narrowText(OU_CONFIG_USER_XML_FILE_NAME); }
}  // namespace FileNames

namespace ConfigStoreNames {
inline std::string OrvaniConfigUserXMLStoreName() {
    return detail::narrowText(OU_CONFIG_USER_XML_STORE_NAME);
}
}  // namespace ConfigStoreNames

namespace TFTP {
inline std::wstring DefaultXmlFileName() { return detail::text(OU_CONFIG_TFTP_DEFAULT_XML_FILE_NAME); }
inline std::wstring GroupXmlFileKey() { return detail::text(OU_CONFIG_TFTP_GROUP_XML_FILE_KEY); }
}  // namespace TFTP

namespace DontLog {
inline std::wstring AD_Password_Key() { return detail::text(OU_CONFIG_DONT_LOG_PASSWORD_KEY); }
inline std::wstring Hidden_Password() { return detail::text(OU_CONFIG_DONT_LOG_HIDDEN_PASSWORD); }
}  // namespace DontLog

namespace DirectoryServer {
enum DirectoryType {
    RivanoDirectory = OU_DIRECTORY_RIVANO,
    QrmDirectory = OU_DIRECTORY_QRM,
    HvnDirectory = OU_DIRECTORY_HVN
};
// The same function name as in PresenceServer, but a different OuConfigText value. Qualify the
// name with the right namespace, since both versions return a std::wstring.
inline std::wstring RIVANO() { return detail::text(OU_CONFIG_DIRECTORY_SERVER_RIVANO); }
inline std::wstring QRM() { return detail::text(OU_CONFIG_DIRECTORY_SERVER_QRM); }
inline std::wstring HVN() { return detail::text(OU_CONFIG_DIRECTORY_SERVER_HVN); }
inline DirectoryType Converter(std::wstring const& text) {
    return static_cast<DirectoryType>(detail::converted(OU_CONVERT_DIRECTORY_SERVER, text));
}
}  // namespace DirectoryServer

namespace ExcludeDMQDeviceNames {
// The input is wide and the pieces are UTF-8, so the width changes on the way. The vector is new
// for each call and has nothing in it but these pieces.
inline std::vector<std::string> ConvertPrefixStringToVector(std::wstring const& prefixes) {
    OuStringList* list = nullptr;
    orvaniutils::detail::check(ou_ConfigUtils_convertPrefixString_w(prefixes.data(), prefixes.size(), &list));
    std::vector<std::string> pieces;
    orvaniutils::detail::appendList(list, pieces, ou_StringList_GetCount, ou_StringList_GetItem,
                                    ou_StringList_Release);
    return pieces;
}
}  // namespace ExcludeDMQDeviceNames

namespace TelephonyConfigConstants {
enum CTIWindowBehaviourEnum {
    UnknownBehaviour = OU_CTI_UNKNOWN,
    OnCalls = OU_CTI_ON_CALLS,
    OnVideo = OU_CTI_ON_VIDEO,
    NotOnHold = OU_CTI_NOT_ON_HOLD,
    Never = OU_CTI_NEVER
};
inline CTIWindowBehaviourEnum CTIWindowBehaviourConvert(std::wstring text) {
    return static_cast<CTIWindowBehaviourEnum>(detail::converted(OU_CONVERT_CTI_WINDOW_BEHAVIOUR, text));
}
}  // namespace TelephonyConfigConstants

namespace UXModelConfig {
// The flag is kept behind the C interface and nothing is cached in this header, so every read is a
// call that can throw.
inline bool GetIsOneWindow() { return orvaniutils::detail::value<int>(ou_ConfigUtils_getIsOneWindow) != 0; }
inline void SetIsOneWindow(bool isOneWindow) {
    orvaniutils::detail::check(ou_ConfigUtils_setIsOneWindow(isOneWindow ? 1 : 0));
}
}  // namespace UXModelConfig

}  // namespace ConfigUtils

// ---- Languages and locales (orvaniutils/spellcheckutils.h) ----

namespace detail {
// Fits the C functions whose single input is a language identifier. The namespace is reopened here
// because the helper serves both the functions directly in orvaniutils and those in SpellCheck.
template <class Function>
std::wstring languageText(unsigned short langId, Function function) {
    return textOut<wchar_t>(
        [&](wchar_t* b, std::size_t c, std::size_t* l) { return function(langId, b, c, l); });
}
}  // namespace detail

// SpellCheck has a function of the same name that calls a different C function. The two are
// separate conversions, so do not replace one by the other without comparing their results.
inline std::wstring langIdToLocale(unsigned short langId) {
    return detail::languageText(langId, ou_langIdToLocale_w);
}
// A null base name is treated as an empty one. The local copy also gives the length, and it
// outlives the calls that textOut makes with its pointer.
inline std::wstring getLanguageFileName(int langId, wchar_t const* baseName) {
    std::wstring const base = baseName ? baseName : L"";
    return detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_getLanguageFileName_w(langId, base.data(), base.size(), b, c, l);
    });
}
inline std::wstring getCloudFormatLocale(unsigned short langId) {
    return detail::languageText(langId, ou_getCloudFormatLocale_w);
}

namespace SpellCheck {
inline unsigned short localeToLangId(wchar_t const* localeName) {
    // A real pointer goes with OU_NUL_TERMINATED in place of a length, which leaves finding the
    // end to the library. With null there is no text to measure, so the length is 0.
    return orvaniutils::detail::value<unsigned short>(ou_SpellCheck_localeToLangId_w, localeName,
                                                      localeName ? OU_NUL_TERMINATED : 0);
}
inline std::wstring langIdToLocale(unsigned short langId) {
    return orvaniutils::detail::languageText(langId, ou_SpellCheck_langIdToLocale_w);
}
inline std::wstring langIdToSubLocaleSymbol(unsigned short langId) {
    return orvaniutils::detail::languageText(langId, ou_SpellCheck_langIdToSubLocaleSymbol_w);
}
inline std::wstring langIdToNativeLanguageName(unsigned short langId) {
    return orvaniutils::detail::languageText(langId, ou_SpellCheck_langIdToNativeLanguageName_w);
}
inline unsigned short getFallbackLanguage(unsigned short langId, std::vector<std::wstring>& dictionaryNames) {
    // The C function takes two parallel arrays: names[i] points to a text and lengths[i] holds its
    // size. The pointers lead into the caller's strings, so dictionaryNames must not change, not
    // even from another thread, until the call is over. The vector is not modified here although
    // the parameter is not const.
    std::vector<wchar_t const*> names;
    std::vector<std::size_t> lengths;
    for (auto const& name : dictionaryNames) {
        names.push_back(name.data());
        lengths.push_back(name.size());
    }
    return orvaniutils::detail::value<unsigned short>(ou_SpellCheck_getFallbackLanguage, langId, names.data(),
                                                      lengths.data(), names.size());
}
inline void getSpellCheckLanguages(std::vector<std::wstring>& dictionaryNames) {
    OuWideStringList* list = nullptr;
    orvaniutils::detail::check(ou_SpellCheck_getSpellCheckLanguages(&list));
    // Replaces the old content, whereas split and the directory lists append. Clearing comes after
    // the check, so a failed query leaves the caller's list as it was.
    dictionaryNames.clear();
    orvaniutils::detail::appendList(list, dictionaryNames, ou_WideStringList_GetCount,
                                    ou_WideStringList_GetItem, ou_WideStringList_Release);
}
inline bool isRtlLanguage(unsigned short langId) {
    return orvaniutils::detail::value<int>(ou_SpellCheck_isRtlLanguage, langId) != 0;
}
inline unsigned short getDefaultUserLanguage() {
    return orvaniutils::detail::value<unsigned short>(ou_SpellCheck_getDefaultUserLanguage);
}
}  // namespace SpellCheck

// ---- SHA-256 (orvaniutils/sha256.h): the digests as std::string and std::wstring ----

class Sha256 {
public:
    // If the creation fails, check() throws out of the constructor. The destructor then does not
    // run, so an existing object can rely on a context that was created successfully.
    Sha256() { detail::check(ou_Sha256_Create(&context_)); }
    ~Sha256() { ou_Sha256_Release(context_); }
    // Copying would leave two objects with the same context pointer and release it twice, so both
    // copy operations are deleted. As no move is declared either, the object stays where it was
    // made; pass it by reference.
    Sha256(Sha256 const&) = delete;
    Sha256& operator=(Sha256 const&) = delete;

    void init() { detail::check(ou_Sha256_Init(context_)); }
    void update(void const* data, std::size_t count) {
        detail::check(ou_Sha256_Update(context_, data, count));
    }
    std::vector<unsigned char> digest() const {
        // The C function is given no capacity, so the buffer must have the full size of the
        // digest, which for SHA-256 is 32 bytes. A smaller vector would be overrun.
        std::vector<unsigned char> bytes(OU_SHA256_DIGEST_SIZE);
        detail::check(ou_Sha256_GetDigest(context_, bytes.data()));
        return bytes;
    }

private:
    OuSha256* context_ = nullptr;
};

inline std::string Hex2ASC(unsigned char const* bytes, int count) {
    // Must come before the cast below: a count of -1 turned into a 64-bit size_t would be
    // 18446744073709551615 and make the library read far past the bytes.
    if (!bytes || count <= 0) return std::string();
    return detail::textOut<char>([&](char* b, std::size_t c, std::size_t* l) {
        return ou_Hex2ASC(bytes, static_cast<std::size_t>(count), b, c, l);
    });
}
// As in the C++ interface, a null pointer gives an empty text.
inline std::wstring Sha256String(wchar_t const* text) {
    // With OU_NUL_TERMINATED the end is found by reading the text, so a null pointer is answered
    // here and does not reach that call.
    if (!text) return std::wstring();
    return detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_Sha256String_w(text, OU_NUL_TERMINATED, b, c, l);
    });
}
inline std::wstring Sha256_GetFirst32(wchar_t const* text) {
    if (!text) return std::wstring();
    return detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_Sha256_GetFirst32_w(text, OU_NUL_TERMINATED, b, c, l);
    });
}

// ---- The dispatcher (orvaniutils/windowsmessagequeuehelper.h) ----

enum MessageQueueOperationMode : int { DirectPost = OU_DIRECT_POST, QueuedDispatch = OU_QUEUED_DISPATCH };

// The dispatching functions differ just in the C function they pass to hand(), which does the
// common work: it moves the function to the heap and gives it away. Initialize on the UI thread
// before dispatching, as a request made earlier may be dropped without being run.
class WindowsMessageQueueHelper {
public:
    WindowsMessageQueueHelper() = delete;

    static void initialize(MessageQueueOperationMode mode) {
        detail::check(ou_Dispatcher_Initialize(static_cast<OuDispatchMode>(mode)));
    }
    static bool isInitialized() { return detail::value<int>(ou_Dispatcher_IsInitialized) != 0; }
    static bool checkThreadAffinity() { return detail::value<int>(ou_Dispatcher_CheckThreadAffinity) != 0; }

    static void dispatchForExecution(std::function<void()> function) {
        hand(ou_dispatchForExecution, std::move(function));
    }
    // Takes the same path as dispatchForExecution; the second name changes nothing here. The
    // blocking Tr1 variant relates to its namesake in the same way.
    static void dispatchForExecutionTr1(std::function<void()> function) {
        hand(ou_dispatchForExecution, std::move(function));
    }
    static void dispatchForExecutionUrgent(std::function<void()> function) {
        hand(ou_dispatchForExecutionUrgent, std::move(function));
    }
    // By the return the function has been run or dropped, so it may refer to the caller's local
    // variables, which would be gone too early with dispatchForExecution. The caller must not hold
    // a lock that the UI thread needs to get to the function, or both wait for each other.
    static void dispatchForExecution_blockUntilExecuted(std::function<void()> function) {
        hand(ou_dispatchForExecution_blockUntilExecuted, std::move(function));
    }
    static void dispatchForExecution_blockUntilExecutedTr1(std::function<void()> function) {
        hand(ou_dispatchForExecution_blockUntilExecuted, std::move(function));
    }
    static void runOnMainThread(std::function<void()> function) {
        hand(ou_runOnMainThread, std::move(function));
    }

private:
    using Dispatch = OuStatus*(OU_CALL*)(OuCallback, OuCallback, void*);

    static void OU_CALL run(void* context) {
        // Takes ownership before the call, so the function and whatever it captured are destroyed
        // on the UI thread right after it has run.
        std::unique_ptr<std::function<void()>> const function(static_cast<std::function<void()>*>(context));
        // As with the C++ interface, an exception leaving the function ends the process; here
        // it must not unwind into the library's frames, which no compiler of the client knows.
        try {
            (*function)();
        } catch (...) {
            // Ends the process on purpose instead of swallowing the exception. A function that can
            // fail in an expected way has to catch its own exceptions.
            std::terminate();
        }
    }
    // The other end of the copy's life, for a request that is dropped. It may happen on any
    // thread, so objects captured by a dispatched function must have destructors that do not
    // depend on the UI thread.
    static void OU_CALL discard(void* context) { delete static_cast<std::function<void()>*>(context); }

    // As in the C++ interface, an empty function is not dispatched. The copy is freed by run or
    // discard, on this side of the interface, whichever the dispatcher calls.
    static void hand(Dispatch dispatch, std::function<void()> function) {
        if (!function) return;
        // The copy has to live on the heap because the call may return before the function runs,
        // and a void pointer is what the C interface can carry.
        auto* copy = new std::function<void()>(std::move(function));
        // No delete on failure: a failing call has already called discard, so freeing the copy
        // here as well would free it twice. The one case without a discard is a null function
        // pointer, and run is not null. ThreadHelper below follows a different rule.
        detail::check(dispatch(run, discard, copy));
    }
};

// ---- Commands and threads (orvaniutils/executor.h, orvaniutils/threadhelper.h) ----

class Command {
public:
    // Must be virtual, since Executor deletes the command through a Command pointer.
    virtual ~Command() = default;
    virtual void perform() = 0;
    // Kept for the C++ interface's shape; the layer does not call it (the library's debug record
    // of the command names it "command of the C++ layer").
    virtual std::string describe() = 0;
};

class Executor {
public:
    Executor() = delete;

    // Runs the command on this thread and deletes it, also when perform() throws; the exception
    // then passes on. A null command is ignored.
    static void execute(Command* command) {
        if (!command) return;
        // From here on the command belongs to this function, so the caller must pass one made with
        // new and not touch it afterwards.
        std::unique_ptr<Command> const owned(command);
        // A record on the stack is enough because the command runs on this thread, within the call
        // below.
        Run run{owned.get(), nullptr};
        static char const kDescription[] = "command of the C++ layer";
        // The length leaves out the terminating NUL: the array has 25 characters and 24 are
        // passed. A failed status throws first, ahead of an exception kept from the command.
        detail::check(ou_Executor_execute(perform, &run, kDescription, sizeof kDescription - 1));
        // By now the library has returned, so the exception of the command travels through the
        // client's own frames and keeps its original type. The command is still deleted, by owned,
        // as the stack unwinds.
        if (run.error) std::rethrow_exception(run.error);
    }

private:
    struct Run {
        Command* command;
        std::exception_ptr error;
    };
    // The exception waits on this side until the library's frames are left.
    static void OU_CALL perform(void* context) {
        auto* run = static_cast<Run*>(context);
        try {
            run->command->perform();
        } catch (...) {
            // The exception_ptr keeps the exception alive beyond this handler. Returning normally
            // afterwards means that the library does not learn of the failure; execute() finds it
            // in the record.
            run->error = std::current_exception();
        }
    }
};

// A thread that ThreadHelper started; joined when it is destroyed.
class Thread {
public:
    // Takes the handle over: the new object is the one that releases it, so a handle must not be
    // given to two Thread objects.
    explicit Thread(OuThread* thread) noexcept : thread_(thread) {}
    ~Thread() { ou_Thread_Release(thread_); }
    // Clearing the source leaves one owner for the handle; otherwise both destructors would
    // release the same thread.
    Thread(Thread&& other) noexcept : thread_(other.thread_) { other.thread_ = nullptr; }
    Thread& operator=(Thread&& other) noexcept {
        // The thread this object held before goes to other and is joined when other is destroyed,
        // not by the assignment itself. With a temporary on the right that is the end of the
        // statement, which may therefore wait for the old thread.
        std::swap(thread_, other.thread_);
        return *this;
    }
    Thread(Thread const&) = delete;
    Thread& operator=(Thread const&) = delete;

    int join() { return detail::value<int>(ou_Thread_Join, thread_); }

private:
    OuThread* thread_;
};

class ThreadHelper {
public:
    ThreadHelper() = delete;

    // Runs a copy of the function once on a new thread. An exception that leaves the function
    // ends there, as in the C++ interface (which prints it).
    static Thread executeOnNewThread(std::function<void()> function) {
        OuThread* thread = nullptr;
        auto* copy = new std::function<void()>(std::move(function));
        // On success the new thread owns the copy and may already have run and freed it, so copy
        // must not be used after that. The returned Thread joins when destroyed: a caller that
        // ignores the result waits right there until the function is finished.
        OuStatus* status = ou_ThreadHelper_executeOnNewThread(run, copy, &thread);
        // A thread that did not start will not call run, so the copy is still ours. It has to be
        // deleted before check(), which throws and would skip the line.
        if (status) delete copy;
        detail::check(status);
        return Thread(thread);
    }
    // The same, with the thread disposed of by the library on the UI thread once the function
    // has returned.
    static void executeOnNewThreadAndForget(std::function<void()> function) {
        auto* copy = new std::function<void()>(std::move(function));
        OuStatus* status = ou_ThreadHelper_executeOnNewThreadAndForget(run, copy);
        // The same rule as in executeOnNewThread: after a failed start the copy is freed on this
        // side, before the exception leaves.
        if (status) delete copy;
        detail::check(status);
    }

private:
    static void OU_CALL run(void* context) {
        std::unique_ptr<std::function<void()>> const function(static_cast<std::function<void()>*>(context));
        try {
            // An empty std::function would throw when called. It is skipped here, so the thread
            // starts, does nothing and ends, while the dispatcher's hand() does not pass an empty
            // function on at all.
            if (*function) (*function)();
        } catch (...) {
            // Nothing may unwind into the library's frames.
        }
    }
};

}  // namespace c_layer
}  // namespace orvaniutils

// ---- Secure strings (orvaniutils/dmq/securestring.h, orvaniutils/securestringutils.h) ----

namespace dmq {
inline namespace c_layer {

// Owns one handle of the C interface, or none: a null handle stands for an empty string. Copying
// makes a second handle through the library, moving passes the handle on. Code that goes to the
// library with handle() has to treat null separately, as the functions of SecureStringUtils do.
class SecureString {
public:
    SecureString() noexcept = default;
    // Explicit, so that a plain string does not turn into a SecureString unnoticed in a function
    // call. The caller's string is just read; it keeps its content, and clearing it is up to the
    // caller.
    explicit SecureString(std::string const& text) {
        OuSecureString* handle = nullptr;
        orvaniutils::detail::check(ou_SecureString_Create(text.data(), text.size(), &handle));
        handle_.reset(handle);
    }
    SecureString(SecureString const& other) : handle_(copyOf(other.handle_.get())) {}
    SecureString& operator=(SecureString const& other) {
        // The copy is complete before reset releases the old handle. If copying throws, this
        // object keeps its former value.
        if (this != &other) handle_.reset(copyOf(other.handle_.get()));
        return *this;
    }
    // The source is left without a handle and so counts as empty. Being noexcept matters for
    // vectors: when one grows, it moves its SecureStrings instead of making new copies of the
    // secrets.
    SecureString(SecureString&&) noexcept = default;
    SecureString& operator=(SecureString&&) noexcept = default;

    bool isEmpty() const {
        // The null test comes first and saves the library call for a string without a handle. A
        // string created from an empty text does have a handle, so the library is asked about that
        // one.
        return !handle_ || orvaniutils::detail::value<int>(ou_SecureString_IsEmpty, handle_.get()) != 0;
    }

    // The C interface's handle, or null for a string built empty.
    OuSecureString const* handle() const noexcept { return handle_.get(); }
    // Takes over a handle the C interface gave.
    static SecureString adopt(OuSecureString* handle) noexcept {
        // The caller gives the handle up and must not release it. Nothing here can throw, so the
        // handle cannot be lost on the way into its owner.
        SecureString adopted;
        adopted.handle_.reset(handle);
        return adopted;
    }

private:
    struct Release {
        void operator()(OuSecureString* handle) const noexcept { ou_SecureString_Release(handle); }
    };
    static OuSecureString* copyOf(OuSecureString const* handle) {
        // An empty string copies to an empty string without calling the library, so copying a
        // default-built one does not fail.
        if (!handle) return nullptr;
        OuSecureString* copy = nullptr;
        orvaniutils::detail::check(ou_SecureString_Copy(handle, &copy));
        return copy;
    }
    std::unique_ptr<OuSecureString, Release> handle_;
};

}  // namespace c_layer
}  // namespace dmq

namespace orvaniutils {
// The namespace is opened a second time because the code below needs the complete
// dmq::SecureString, whose own members in turn use orvaniutils::detail from the first part.
inline namespace c_layer {

class SecureStringUtils {
public:
    SecureStringUtils() = delete;

    // The caller wipes the copy when done, as with the C++ interface.
    static std::string getUnsecureString(dmq::SecureString const& text) {
        // A null handle stands for an empty string and is answered here, without a call. A string
        // that has a handle, even an empty one, takes the path through the library.
        if (!text.handle()) return std::string();
        return detail::textOut<char>(
            [&](char* b, std::size_t c, std::size_t* l) {
                return ou_SecureString_Read_u8(text.handle(), b, c, l);
            },
            detail::Plain::Wipe);
    }
    static std::wstring getUnsecureWideString(dmq::SecureString const& text) {
        if (!text.handle()) return std::wstring();
        return detail::textOut<wchar_t>(
            [&](wchar_t* b, std::size_t c, std::size_t* l) {
                return ou_SecureString_Read_w(text.handle(), b, c, l);
            },
            detail::Plain::Wipe);
    }
};

inline void split(dmq::SecureString const& text, std::vector<dmq::SecureString>& tokens,
                  std::wstring const& delimiters) {
    // Nothing is added for a string without a handle, and tokens keeps its content; the pieces
    // found below are appended to it as well.
    if (!text.handle()) return;
    OuSecureStringList* list = nullptr;
    detail::check(ou_SecureString_Split(text.handle(), delimiters.data(), delimiters.size(), &list));
    // Owns the list while the items are fetched, so it is released even when GetItem or push_back
    // throws.
    std::unique_ptr<OuSecureStringList, void(OU_CALL*)(OuSecureStringList*)> const owner(
        list, ou_SecureStringList_Release);
    std::size_t const count = ou_SecureStringList_GetCount(list);
    for (std::size_t i = 0; i < count; ++i) {
        OuSecureString* item = nullptr;
        detail::check(ou_SecureStringList_GetItem(list, i, &item));
        // Unlike the text lists, whose items are borrowed and copied, this one gives a handle that
        // the receiver has to release. It is adopted at once, before the vector can throw for lack
        // of memory, and the temporary is then moved into the vector.
        tokens.push_back(dmq::SecureString::adopt(item));
    }
}

}  // namespace c_layer
}  // namespace orvaniutils
