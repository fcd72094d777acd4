// The C++ names of OrvaniUtils' text and identifier, encoding, SHA-256, secure-string and
// dispatcher families over the C interface, header-only: the client's own compiler builds it,
// so only the C interface crosses the DLL boundary and any C++ compiler and standard library
// will do (MSVC, clang-cl, another MinGW). The functions take and give std::string (UTF-8)
// and std::wstring (UTF-16) and throw where the C++ interface throws; a status of the C
// interface becomes orvaniutils::Error (std::bad_alloc for OU_OUT_OF_MEMORY).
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

namespace orvaniutils {
inline namespace c_layer {

class Error : public std::runtime_error {
public:
    Error(OuStatusCode code, char const* message) : std::runtime_error(message), code_(code) {}
    OuStatusCode code() const noexcept { return code_; }

private:
    OuStatusCode code_;
};

namespace detail {

struct StatusRelease {
    void operator()(OuStatus* status) const noexcept { ou_Status_Release(status); }
};
using StatusOwner = std::unique_ptr<OuStatus, StatusRelease>;

inline void check(OuStatus* status) {
    if (!status) return;
    StatusOwner const owner(status);
    OuStatusCode const code = ou_Status_GetCode(status);
    if (code == OU_OUT_OF_MEMORY) throw std::bad_alloc();
    throw Error(code, ou_Status_GetMessage(status));
}

enum class Plain { Keep, Wipe };

// Zero-fills through writes the optimiser keeps.
template <class Char>
void wipe(Char* units, std::size_t count) noexcept {
    volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(units);
    for (std::size_t i = 0; i < count * sizeof(Char); ++i) bytes[i] = 0;
}

// Short results come through a buffer on the stack, which is wiped afterwards for a secret;
// a longer one is asked for its size first.
template <class Char, class Call>
std::basic_string<Char> textOut(Call&& call, Plain plain = Plain::Keep) {
    constexpr std::size_t kLocalUnits = 256;
    Char local[kLocalUnits];
    std::size_t length = 0;
    OuStatus* status = call(local, kLocalUnits, &length);
    if (!status) {
        std::basic_string<Char> result(local, length);
        if (plain == Plain::Wipe) wipe(local, length);
        return result;
    }
    if (ou_Status_GetCode(status) != OU_BUFFER_TOO_SMALL) check(status);
    ou_Status_Release(status);
    std::basic_string<Char> result(length, Char());
    // The string's terminator slot takes the NUL the function writes.
    check(call(&result[0], result.size() + 1, &length));
    result.resize(length);
    return result;
}

template <class Char, class Function>
std::basic_string<Char> transform(std::basic_string<Char> const& text, Function function) {
    return textOut<Char>([&](Char* buffer, std::size_t capacity, std::size_t* length) {
        return function(text.data(), text.size(), buffer, capacity, length);
    });
}

template <class Char, class Function>
std::basic_string<Char> withTwoTexts(std::basic_string<Char> const& text,
                                     std::basic_string<Char> const& first,
                                     std::basic_string<Char> const& second, Function function) {
    return textOut<Char>([&](Char* buffer, std::size_t capacity, std::size_t* length) {
        return function(text.data(), text.size(), first.data(), first.size(), second.data(), second.size(),
                        buffer, capacity, length);
    });
}

template <class Char, class Function>
bool answer(std::basic_string<Char> const& text, Function function) {
    int result = 0;
    check(function(text.data(), text.size(), &result));
    return result != 0;
}

template <class Value, class Function, class... Arguments>
Value value(Function function, Arguments... arguments) {
    Value result{};
    check(function(arguments..., &result));
    return result;
}

template <class List, class Char, class GetCount, class GetItem, class Release>
void appendList(List* list, std::vector<std::basic_string<Char>>& tokens, GetCount getCount, GetItem getItem,
                Release release) {
    std::unique_ptr<List, Release> const owner(list, release);
    std::size_t const count = getCount(list);
    for (std::size_t i = 0; i < count; ++i) {
        Char const* text = nullptr;
        std::size_t length = 0;
        check(getItem(list, i, &text, &length));
        tokens.emplace_back(text, length);
    }
}

}  // namespace detail

// ---- Text and identifiers (orvaniutils/textutils.h) ----

inline std::string toString(std::wstring const& text) {
    return detail::textOut<char>(
        [&](char* b, std::size_t c, std::size_t* l) { return ou_toUtf8(text.data(), text.size(), b, c, l); });
}
inline std::string toString(wchar_t const* text) { return toString(std::wstring(text ? text : L"")); }
inline std::wstring toWideString(std::string const& text) {
    return detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_toUtf16(text.data(), text.size(), b, c, l);
    });
}
inline std::wstring toWideString(char const* text) { return toWideString(std::string(text ? text : "")); }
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

inline unsigned short toUnsignedShort(std::wstring const& text) {
    return detail::value<unsigned short>(ou_toUnsignedShort_w, text.data(), text.size());
}
inline unsigned long toUnsignedLong(std::wstring const& text) {
    return detail::value<unsigned long>(ou_toUnsignedLong_w, text.data(), text.size());
}
inline long toSignedLong(std::string const& text) {
    return detail::value<long>(ou_toSignedLong_u8, text.data(), text.size());
}
inline int parseInt(std::wstring const& text, int defaultValue) {
    return detail::value<int>(ou_parseInt_w, text.data(), text.size(), defaultValue);
}
inline bool toBool(std::string const& text, bool defaultValue) {
    return detail::value<int>(ou_toBool_u8, text.data(), text.size(), defaultValue ? 1 : 0) != 0;
}
inline bool toBool(std::wstring const& text, bool defaultValue) {
    return detail::value<int>(ou_toBool_w, text.data(), text.size(), defaultValue ? 1 : 0) != 0;
}

inline bool isASCIIString(std::string const& text) { return detail::answer(text, ou_isASCIIString_u8); }
inline bool isWhiteSpace(int c) { return detail::value<int>(ou_isWhiteSpace, c) != 0; }

#define ORVANIUTILS_C_LAYER_COMPARISON(name, Type, cName)                         \
    inline auto name(Type const& a, Type const& b) {                              \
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

inline void replaceAll(std::string& text, std::string search, std::string replacement) {
    text = detail::withTwoTexts(text, search, replacement, ou_replaceAll_u8);
}
inline void replaceAll(std::wstring& text, std::wstring search, std::wstring replacement) {
    text = detail::withTwoTexts(text, search, replacement, ou_replaceAll_w);
}
inline void replaceAll(std::wstring& text, wchar_t oldUnit, wchar_t newUnit) {
    text = detail::textOut<wchar_t>([&](wchar_t* b, std::size_t c, std::size_t* l) {
        return ou_replaceAllUnits_w(text.data(), text.size(), oldUnit, newUnit, b, c, l);
    });
}

inline std::string escapeCharacter(std::string const& text, std::string const& target,
                                   std::string const& escape) {
    return detail::withTwoTexts(text, target, escape, ou_escapeCharacter_u8);
}
inline std::wstring escapeCharacter(std::wstring const& text, std::wstring const& target,
                                    std::wstring const& escape) {
    return detail::withTwoTexts(text, target, escape, ou_escapeCharacter_w);
}

inline void clearBlanks(std::wstring& text) { text = detail::transform(text, ou_clearBlanks_w); }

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
inline std::string hexToString(std::vector<unsigned char> const& bytes) {
    return detail::textOut<char>([&](char* b, std::size_t c, std::size_t* l) {
        return ou_hexToString(bytes.data(), bytes.size(), b, c, l);
    });
}
inline std::wstring errorCodeAsString(unsigned long code) {
    return detail::textOut<wchar_t>(
        [&](wchar_t* b, std::size_t c, std::size_t* l) { return ou_errorCodeAsString(code, b, c, l); });
}

// ---- SHA-256 (orvaniutils/sha256.h): the digests as std::string and std::wstring ----

class Sha256 {
public:
    Sha256() { detail::check(ou_Sha256_Create(&context_)); }
    ~Sha256() { ou_Sha256_Release(context_); }
    Sha256(Sha256 const&) = delete;
    Sha256& operator=(Sha256 const&) = delete;

    void init() { detail::check(ou_Sha256_Init(context_)); }
    void update(void const* data, std::size_t count) {
        detail::check(ou_Sha256_Update(context_, data, count));
    }
    std::vector<unsigned char> digest() const {
        std::vector<unsigned char> bytes(OU_SHA256_DIGEST_SIZE);
        detail::check(ou_Sha256_GetDigest(context_, bytes.data()));
        return bytes;
    }

private:
    OuSha256* context_ = nullptr;
};

inline std::string Hex2ASC(unsigned char const* bytes, int count) {
    if (!bytes || count <= 0) return std::string();
    return detail::textOut<char>([&](char* b, std::size_t c, std::size_t* l) {
        return ou_Hex2ASC(bytes, static_cast<std::size_t>(count), b, c, l);
    });
}
// As in the C++ interface, a null pointer gives an empty text.
inline std::wstring Sha256String(wchar_t const* text) {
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
    static void dispatchForExecutionTr1(std::function<void()> function) {
        hand(ou_dispatchForExecution, std::move(function));
    }
    static void dispatchForExecutionUrgent(std::function<void()> function) {
        hand(ou_dispatchForExecutionUrgent, std::move(function));
    }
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
        std::unique_ptr<std::function<void()>> const function(static_cast<std::function<void()>*>(context));
        // As with the C++ interface, an exception leaving the function ends the process; here
        // it must not unwind into the library's frames, which no compiler of the client knows.
        try {
            (*function)();
        } catch (...) {
            std::terminate();
        }
    }
    static void OU_CALL discard(void* context) { delete static_cast<std::function<void()>*>(context); }

    // As in the C++ interface, an empty function is not dispatched. The copy is freed by run or
    // discard, on this side of the interface, whichever the dispatcher calls.
    static void hand(Dispatch dispatch, std::function<void()> function) {
        if (!function) return;
        auto* copy = new std::function<void()>(std::move(function));
        detail::check(dispatch(run, discard, copy));
    }
};

}  // namespace c_layer
}  // namespace orvaniutils

// ---- Secure strings (orvaniutils/dmq/securestring.h, orvaniutils/securestringutils.h) ----

namespace dmq {
inline namespace c_layer {

class SecureString {
public:
    SecureString() noexcept = default;
    explicit SecureString(std::string const& text) {
        OuSecureString* handle = nullptr;
        orvaniutils::detail::check(ou_SecureString_Create(text.data(), text.size(), &handle));
        handle_.reset(handle);
    }
    SecureString(SecureString const& other) : handle_(copyOf(other.handle_.get())) {}
    SecureString& operator=(SecureString const& other) {
        if (this != &other) handle_.reset(copyOf(other.handle_.get()));
        return *this;
    }
    SecureString(SecureString&&) noexcept = default;
    SecureString& operator=(SecureString&&) noexcept = default;

    bool isEmpty() const {
        return !handle_ || orvaniutils::detail::value<int>(ou_SecureString_IsEmpty, handle_.get()) != 0;
    }

    // The C interface's handle, or null for a string built empty.
    OuSecureString const* handle() const noexcept { return handle_.get(); }
    // Takes over a handle the C interface gave.
    static SecureString adopt(OuSecureString* handle) noexcept {
        SecureString adopted;
        adopted.handle_.reset(handle);
        return adopted;
    }

private:
    struct Release {
        void operator()(OuSecureString* handle) const noexcept { ou_SecureString_Release(handle); }
    };
    static OuSecureString* copyOf(OuSecureString const* handle) {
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
inline namespace c_layer {

class SecureStringUtils {
public:
    SecureStringUtils() = delete;

    // The caller wipes the copy when done, as with the C++ interface.
    static std::string getUnsecureString(dmq::SecureString const& text) {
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
    if (!text.handle()) return;
    OuSecureStringList* list = nullptr;
    detail::check(ou_SecureString_Split(text.handle(), delimiters.data(), delimiters.size(), &list));
    std::unique_ptr<OuSecureStringList, void(OU_CALL*)(OuSecureStringList*)> const owner(
        list, ou_SecureStringList_Release);
    std::size_t const count = ou_SecureStringList_GetCount(list);
    for (std::size_t i = 0; i < count; ++i) {
        OuSecureString* item = nullptr;
        detail::check(ou_SecureStringList_GetItem(list, i, &item));
        tokens.push_back(dmq::SecureString::adopt(item));
    }
}

}  // namespace c_layer
}  // namespace orvaniutils
