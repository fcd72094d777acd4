// Secure strings through the C interface: handles on dmq::SecureString, read through the
// C++ functions into the caller's buffer.
#include "orvaniutils/c/securestring.h"

#include <memory>
#include <string>
#include <vector>

#include "dmq/wiping.h"
#include "interface.h"
#include "orvaniutils/securestringutils.h"

// Gives C callers opaque handles on encrypted strings and on lists of them. Create, Copy and
// GetItem go through handOut, which allocates a new handle that the caller ends with
// ou_SecureString_Release; Split builds a list with a release function of its own. Each handle
// holds its own SecureString value, so it outlives the handle or list it was taken from. Plain
// text passes through local strings that are put under WipeOnExit before they are used further.
// The functions that return a status run inside guarded, where argument errors are thrown.
struct OuSecureString {
    dmq::SecureString value;
};

// The items are values, not handles: GetItem makes a handle for one on request, so deleting the
// list leaves handles already given out alone.
struct OuSecureStringList {
    std::vector<dmq::SecureString> items;
};

using namespace orvaniutils::c_interface;

namespace {

// The reference points into the caller's handle, which must therefore stay alive until the call
// that uses it ends.
dmq::SecureString const& valueOf(OuSecureString const* secureString) {
    if (!secureString) throw ArgumentError("the secure string is null");
    return secureString->value;
}

OuStatus* handOut(dmq::SecureString value, OuSecureString** target) {
    OuSecureString*& handle = outParameter(target);
    // Cleared before the allocation, so that a failing new leaves the caller with null and not
    // with an old pointer.
    handle = nullptr;
    handle = new OuSecureString{value};  // a copy shares the encrypted block
    return nullptr;
}

template <class Char, class Read>
OuStatus* readInto(OuSecureString const* secureString, Char* buffer, std::size_t capacity,
                   std::size_t* outLength, Read&& read) noexcept {
    return guarded([&] {
        std::basic_string<Char> plain = read(valueOf(secureString));
        // Declared after plain, so it is destroyed first and wipes the text while the string still
        // exists, even when outText throws.
        dmq::WipeOnExit wipePlain(plain);
        return outText(plain, buffer, capacity, outLength);
    });
}

}  // namespace

extern "C" {

OuStatus* OU_CALL ou_SecureString_Create(char const* text, std::size_t length,
                                         OuSecureString** secureString) {
    return guarded([&] {
        // The caller's text is copied for the constructor; the copy is plain text too.
        std::string plain = inText(text, length);
        // In place before the SecureString is built, so the copy is also wiped if the constructor
        // or handOut throws.
        dmq::WipeOnExit wipePlain(plain);
        return handOut(dmq::SecureString(plain), secureString);
    });
}

OuStatus* OU_CALL ou_SecureString_Copy(OuSecureString const* secureString, OuSecureString** copy) {
    // valueOf runs before handOut is entered, so a null source throws while the target still has
    // its old value.
    return guarded([&] { return handOut(valueOf(secureString), copy); });
}

OuStatus* OU_CALL ou_SecureString_IsEmpty(OuSecureString const* secureString, int* result) {
    // The return type is spelled out because the lambda returns a bare nullptr, whose type would
    // be std::nullptr_t and not OuStatus*.
    return guarded([&]() -> OuStatus* {
        outParameter(result) = asInt(valueOf(secureString).isEmpty());
        return nullptr;
    });
}

OuStatus* OU_CALL ou_SecureString_Read_u8(OuSecureString const* secureString, char* buffer,
                                          std::size_t capacity, std::size_t* outLength) {
    return readInto(secureString, buffer, capacity, outLength, [](dmq::SecureString const& value) {
        return orvaniutils::SecureStringUtils::getUnsecureString(value);
    });
}

OuStatus* OU_CALL ou_SecureString_Read_w(OuSecureString const* secureString, wchar_t* buffer,
                                         std::size_t capacity, std::size_t* outLength) {
    return readInto(secureString, buffer, capacity, outLength, [](dmq::SecureString const& value) {
        return orvaniutils::SecureStringUtils::getUnsecureWideString(value);
    });
}

void OU_CALL ou_SecureString_Release(OuSecureString* secureString) { delete secureString; }

OuStatus* OU_CALL ou_SecureString_Split(OuSecureString const* secureString, wchar_t const* delimiters,
                                        std::size_t delimitersLength, OuSecureStringList** tokens) {
    return guarded([&]() -> OuStatus* {
        OuSecureStringList*& list = outParameter(tokens);
        list = nullptr;
        // The unique_ptr frees the half-filled list if split or inText throws; ownership moves to
        // the caller only once the tokens are complete.
        auto made = std::make_unique<OuSecureStringList>();
        orvaniutils::split(valueOf(secureString), made->items, inText(delimiters, delimitersLength));
        list = made.release();
        return nullptr;
    });
}

std::size_t OU_CALL ou_SecureStringList_GetCount(OuSecureStringList const* list) {
    // There is no status to report an error with, so a null list counts as empty.
    return list ? list->items.size() : 0;
}

OuStatus* OU_CALL ou_SecureStringList_GetItem(OuSecureStringList const* list, std::size_t index,
                                              OuSecureString** item) {
    return guarded([&] {
        if (!list) throw ArgumentError("the list is null");
        // With three items, indexes 0 to 2 pass and 3 throws. The type is unsigned, so a negative
        // number from the caller arrives as a huge index and is refused too.
        if (index >= list->items.size()) throw ArgumentError("the index is past the end of the list");
        return handOut(list->items[index], item);
    });
}

void OU_CALL ou_SecureStringList_Release(OuSecureStringList* list) { delete list; }

}  // extern "C"
