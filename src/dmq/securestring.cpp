#include "orvaniutils/dmq/securestring.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <new>

#include "dmq/securestringdata.h"
#include "securestringkeylists.h"

namespace dmq {

namespace {

// One string store (rep stosb) that the compiler can neither drop nor turn into a call: on a
// secret's last use the zeros look dead to it, and a C runtime's memset may be far slower
// (Wine's takes four times as long on 4 KiB).
void fillBytes(void* bytes, unsigned char value, std::size_t length) noexcept {
    __asm__ __volatile__("rep stosb" : "+D"(bytes), "+c"(length) : "a"(value) : "memory");
}

}  // namespace

void wipeMemory(void* bytes, std::size_t length) noexcept { fillBytes(bytes, 0, length); }

WipedBuffer::WipedBuffer(std::size_t length)
    : bytes_(new unsigned char[length]), length_(length), capacity_(length) {
    fillBytes(bytes_, 0xFF, length);
}

WipedBuffer& WipedBuffer::operator=(WipedBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        bytes_ = other.bytes_;
        length_ = other.length_;
        capacity_ = other.capacity_;
        other.bytes_ = nullptr;
        other.length_ = other.capacity_ = 0;
    }
    return *this;
}

void WipedBuffer::reset() noexcept {
    if (bytes_) {
        wipeMemory(bytes_, capacity_);
        delete[] bytes_;
    }
    bytes_ = nullptr;
    length_ = capacity_ = 0;
}

namespace {

constexpr std::size_t kKeyLength = 32;
constexpr std::size_t kIvLength = 16;
constexpr std::size_t kBlockLength = 16;
// Room the cipher may need beyond the plain text (at most one block of padding, doubled as
// the buffer the encryption has always been given).
constexpr std::size_t kCipherSlack = 2 * kBlockLength;

// The key is computed into a fresh buffer for each operation and never stands whole in the
// module's data. The buffer lives on the operation's stack and is wiped like the heap ones:
// a heap block of its own was a tenth of the time of a short text's decryption.
class SecureStringKey {
public:
    SecureStringKey() noexcept {
        for (std::size_t i = 0; i < kKeyLength; ++i)
            key_[i] = static_cast<unsigned char>(kSecureStringKeyLists[0][i] ^ kSecureStringKeyLists[1][i]);
    }
    ~SecureStringKey() { wipeMemory(key_, sizeof key_); }
    SecureStringKey(SecureStringKey const&) = delete;
    SecureStringKey& operator=(SecureStringKey const&) = delete;
    unsigned char const* bytes() const noexcept { return key_; }

private:
    unsigned char key_[kKeyLength];
};

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Null when OpenSSL cannot make one; the operation then fails like any other cipher step.
CipherContext newCipherContext() {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (context && EVP_CIPHER_CTX_reset(context.get()) != 1) context.reset();
    return context;
}

// Fills data's IV and cipher text; false leaves data empty with neither.
bool encrypt(std::string const& text, SecureStringData& data) {
    SecureStringKey key;
    data.iv = WipedBuffer(kIvLength);
    // A failed generator must not leave a predictable IV behind: the string stays empty.
    if (RAND_bytes(data.iv.data(), static_cast<int>(kIvLength)) != 1) return false;
    CipherContext context = newCipherContext();
    if (!context) return false;
    data.cipherText = WipedBuffer(text.size() + kCipherSlack);
    int updateLength = 0;
    int finalLength = 0;
    bool encrypted =
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.bytes(), data.iv.data()) == 1 &&
        EVP_EncryptUpdate(context.get(), data.cipherText.data(), &updateLength,
                          reinterpret_cast<unsigned char const*>(text.data()),
                          static_cast<int>(text.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), data.cipherText.data() + updateLength, &finalLength) == 1;
    if (!encrypted) return false;
    data.cipherText.shrink(static_cast<std::size_t>(updateLength) + static_cast<std::size_t>(finalLength));
    return true;
}

}  // namespace

UnsecureString::~UnsecureString() { clear(); }

UnsecureString::UnsecureString(UnsecureString&& other) noexcept
    : bytes_(other.bytes_), length_(other.length_) {
    other.bytes_ = nullptr;
    other.length_ = 0;
}

UnsecureString& UnsecureString::operator=(UnsecureString&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = other.bytes_;
        length_ = other.length_;
        other.bytes_ = nullptr;
        other.length_ = 0;
    }
    return *this;
}

void UnsecureString::clear() noexcept {
    if (bytes_) {
        wipeMemory(bytes_, length_ + 1);
        delete[] reinterpret_cast<unsigned char*>(bytes_);
    }
    bytes_ = nullptr;
    length_ = 0;
}

void UnsecureString::adopt(char* bytes, std::size_t length) noexcept {
    clear();
    bytes_ = bytes;
    length_ = length;
}

SecureString::SecureString(std::string const& text) {
    auto data = std::make_shared<SecureStringData>();
    // EVP counts in int, and the buffer needs room for the padding on top.
    if (!text.empty() && text.size() <= static_cast<std::size_t>(INT_MAX) - kCipherSlack) {
        data->empty = !encrypt(text, *data);
        if (data->empty) {
            data->iv.reset();
            data->cipherText.reset();
        }
    }
    data_ = std::move(data);
}

bool SecureString::isEmpty() const noexcept { return !data_ || data_->empty; }

void SecureString::decrypt(UnsecureString& holder) const {
    holder.clear();
    if (!data_ || data_->cipherText.size() == 0) return;
    SecureStringKey key;
    CipherContext context = newCipherContext();
    if (!context) return;
    // Padded decryption may write up to one block more than it is given before the final
    // step takes the padding off again. The holder takes this very buffer, so the plain text
    // is never copied.
    WipedBuffer plain(data_->cipherText.size() + kBlockLength);
    int updateLength = 0;
    int finalLength = 0;
    bool decrypted =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.bytes(), data_->iv.data()) == 1 &&
        EVP_DecryptUpdate(context.get(), plain.data(), &updateLength, data_->cipherText.data(),
                          static_cast<int>(data_->cipherText.size())) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plain.data() + updateLength, &finalLength) == 1;
    if (!decrypted) return;
    std::size_t length = static_cast<std::size_t>(updateLength) + static_cast<std::size_t>(finalLength);
    if (length == 0) return;
    plain.data()[length] = 0;
    // The holder wipes its length and the NUL; the rest of the buffer goes blank now.
    wipeMemory(plain.data() + length + 1, plain.size() - length - 1);
    holder.adopt(reinterpret_cast<char*>(plain.release()), length);
}

}  // namespace dmq
