// Text that stays encrypted in memory (AES-256-CBC, a fresh random IV per string) and is
// turned back into plain text only on request, into buffers that are zero-filled before they
// are released. Copies share one immutable encrypted block; nothing is re-encrypted.
//
// A client module needs nothing for the key: the strings are encrypted and decrypted inside
// OrvaniUtils.dll, with the key of the file ORVANI_SECURE_STRING_KEY_FILE named when the DLL
// was built (cmake/SecureStringKey.cmake), so every module of the process shares that one key.
//
// What a secure string protects, and what it does not:
// - The key only obfuscates. It is compiled into every module that uses secure strings, so
//   whoever holds the DLL can derive it; a build with the development key of the source tree
//   uses a key that is public besides (its version resource says so in "SpecialBuild").
// - Secure strings keep a secret's confidentiality in memory: no plain copy lies around to be
//   found in a memory dump, a crash report or a swap file. They do not protect integrity: the
//   cipher text carries no authentication, so text altered in memory may decrypt to other
//   text (or to nothing) without any error.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "orvaniutils/export.h"

namespace dmq {

class SecureStringData;

// The plain bytes of one decryption, followed by a NUL. Zero-filled and freed when the holder
// is destroyed, refilled or emptied. Move-only: a copy would own the same bytes twice.
class ORVANIUTILS_API UnsecureString {
public:
    UnsecureString() noexcept = default;
    ~UnsecureString();
    UnsecureString(UnsecureString const&) = delete;
    UnsecureString& operator=(UnsecureString const&) = delete;
    UnsecureString(UnsecureString&& other) noexcept;
    UnsecureString& operator=(UnsecureString&& other) noexcept;

    // The bytes, or an empty text when nothing is held. A NUL inside the plain text ends what
    // c_str() shows; length() counts every decrypted byte.
    const char* c_str() const noexcept { return bytes_ ? bytes_ : ""; }
    std::size_t length() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }

    // Wipes and frees what is held.
    void clear() noexcept;

private:
    friend class SecureString;
    // Takes ownership of a buffer of the library's own of at least length + 1 bytes whose byte
    // at length is NUL and whose bytes after it are already wiped.
    void adopt(char* bytes, std::size_t length) noexcept;

    // A pointer and a length, as clients built against any 1.x header lay the holder out.
    char* bytes_ = nullptr;
    std::size_t length_ = 0;
};

class ORVANIUTILS_API SecureString {
public:
    // Empty: no IV, no cipher text.
    SecureString() noexcept = default;
    // Encrypts the bytes of the text. An empty text, a text too long for the cipher's counts
    // (over 2^31 - 33 bytes), a random generator that cannot give an IV or a failed cipher
    // step all leave the string empty. Running out of memory throws std::bad_alloc.
    explicit SecureString(std::string const& text);

    SecureString(SecureString const&) noexcept = default;
    SecureString& operator=(SecureString const&) noexcept = default;
    ~SecureString() = default;

    bool isEmpty() const noexcept;

    // Decrypts into the holder, wiping whatever it held before. It holds nothing afterwards
    // when the string is empty or any cipher step fails (a tampered cipher text, for one).
    void decrypt(UnsecureString& holder) const;

private:
    friend struct SecureStringInspector;  // the library's tests look at the encrypted block
    std::shared_ptr<const SecureStringData> data_;
};

}  // namespace dmq
