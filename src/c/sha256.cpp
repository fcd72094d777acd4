// SHA-256 through the C interface, over the context record of the C++ functions.
#include "orvaniutils/c/sha256.h"

#include <climits>
#include <memory>
#include <string>

#include "interface.h"
#include "orvaniutils/sha256.h"

// Hashes with SHA-256 either piece by piece, on a context the C caller owns, or in one call from a
// wide text to a text result; a separate function writes bytes as hex text. A context already
// stands at the start of a message when it is created, takes its bytes through updates, and has
// its digest copied out. Init starts the next message on the same context. The whole hashing state
// lives in the record inside the context, which ends with ou_Sha256_Release.
struct OuSha256 {
    _Sha256Hash record{};
};

using namespace orvaniutils::c_interface;

namespace {

// Serves the functions that change the context; ou_Sha256_GetDigest takes a const pointer and
// makes its own null check.
_Sha256Hash& recordOf(OuSha256* context) {
    if (!context) throw ArgumentError("the context is null");
    return context->record;
}

// Sha256_Init leaves the digest of the previous message in the record; hashing no bytes
// makes it the digest of the empty message, which is what the new message is so far.
void startMessage(_Sha256Hash& record) {
    // Gives Sha256_Calc a real address to go with the count of 0, because its failure result can
    // mean null bytes. The value of this byte never enters the hash.
    unsigned char none = 0;
    Sha256_Init(&record);
    Sha256_Calc(&record, &none, 0);
}

template <class Function>
OuStatus* digestText(wchar_t const* text, std::size_t length, wchar_t* buffer, std::size_t capacity,
                     std::size_t* outLength, Function&& function) noexcept {
    return guarded([&] {
        // The C++ function gets a bare pointer without the length, so a zero inside the text would
        // end it early; hence inTextWithoutNul. The temporary string lives until the end of this
        // statement, long enough for the call.
        auto const hex = function(inTextWithoutNul(text, length).c_str());
        return outText(hex.GetString(), static_cast<std::size_t>(hex.GetLength()), buffer, capacity,
                       outLength);
    });
}

}  // namespace

extern "C" {

OuStatus* OU_CALL ou_Sha256_Create(OuSha256** context) {
    return guarded([&]() -> OuStatus* {
        OuSha256*& created = outParameter(context);
        created = nullptr;
        // Held by the unique_ptr until the first message is set up, so a throw on the way frees
        // the context and the caller sees null.
        auto made = std::make_unique<OuSha256>();
        startMessage(made->record);
        created = made.release();
        return nullptr;
    });
}

OuStatus* OU_CALL ou_Sha256_Init(OuSha256* context) {
    return guarded([&]() -> OuStatus* {
        // Drops all bytes hashed so far. A digest read straight afterwards is that of the empty
        // message, not of the previous one.
        startMessage(recordOf(context));
        return nullptr;
    });
}

OuStatus* OU_CALL ou_Sha256_Update(OuSha256* context, void const* data, std::size_t count) {
    return guarded([&]() -> OuStatus* {
        _Sha256Hash& record = recordOf(context);
        // The count is cast to long below. Where long has 32 bits, as on Windows, 2147483648 would
        // turn negative, so longer data has to come in several updates.
        if (count > static_cast<std::size_t>(LONG_MAX))
            throw ArgumentError("more bytes than one update takes");
        // Sha256_Calc only reads the bytes.
        auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
        // 2^61 bytes are 2^64 bits, one more than the 64-bit length field of SHA-256 can express.
        if (Sha256_Calc(&record, bytes, static_cast<long>(count)) != 0)
            throw ArgumentError("the bytes are null, or the message would reach 2^61 bytes");
        return nullptr;
    });
}

OuStatus* OU_CALL ou_Sha256_GetDigest(OuSha256 const* context, unsigned char digest[OU_SHA256_DIGEST_SIZE]) {
    return guarded([&]() -> OuStatus* {
        if (!context || !digest) throw ArgumentError("the context or the digest is null");
        // There is no finishing step: the record already holds the digest of the bytes so far.
        // Reading it changes nothing, so it can be repeated, or done between two updates.
        std::memcpy(digest, context->record.digest, OU_SHA256_DIGEST_SIZE);
        return nullptr;
    });
}

void OU_CALL ou_Sha256_Release(OuSha256* context) { delete context; }

OuStatus* OU_CALL ou_Hex2ASC(unsigned char const* bytes, std::size_t count, char* buffer,
                             std::size_t capacity, std::size_t* outLength) {
    return guarded([&] {
        if (!bytes && count != 0) throw ArgumentError("the bytes are null while their count is not 0");
        // The count must fit an int, and so must a text of two digits for each byte: 2 *
        // 1073741823 = 2147483646 still does.
        if (count > static_cast<std::size_t>(INT_MAX / 2)) throw ArgumentError("too many bytes for one text");
        auto const hex = Hex2ASC(bytes, static_cast<int>(count));
        return outText(hex.GetString(), static_cast<std::size_t>(hex.GetLength()), buffer, capacity,
                       outLength);
    });
}

OuStatus* OU_CALL ou_Sha256String_w(wchar_t const* text, std::size_t length, wchar_t* buffer,
                                    std::size_t capacity, std::size_t* outLength) {
    return digestText(text, length, buffer, capacity, outLength,
                      [](wchar_t const* t) { return Sha256String(t); });
}

OuStatus* OU_CALL ou_Sha256_GetFirst32_w(wchar_t const* text, std::size_t length, wchar_t* buffer,
                                         std::size_t capacity, std::size_t* outLength) {
    return digestText(text, length, buffer, capacity, outLength,
                      [](wchar_t const* t) { return Sha256_GetFirst32(t); });
}

}  // extern "C"
