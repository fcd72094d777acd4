#include "orvaniutils/dmq/securestring.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "dmq/securestringdata.h"
#include "dmq/wiping.h"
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
CipherContext newCipherContext() { return CipherContext(EVP_CIPHER_CTX_new()); }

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

// The heap blocks of decryptions: a header with the block's room, then the bytes. One wiped
// block of a released holder is kept for the next decryption of its kind, one for short texts
// and one for long: the heap's allocation and release were a fifth of a short text's decryption
// and a third of what the holder added to a 4 KiB one.
namespace {
namespace plainblocks {

constexpr std::size_t kHeader = 16;  // the bytes keep the heap's 16-byte alignment
// Every short text gets this room, so that any short block serves any short text.
constexpr std::size_t kShortRoom = 64;
constexpr std::size_t kLargestKept = 64 * 1024;

std::atomic<unsigned char*> spareShort{nullptr};
std::atomic<unsigned char*> spareLong{nullptr};

std::atomic<unsigned char*>& spareFor(std::size_t room) noexcept {
    return room <= kShortRoom ? spareShort : spareLong;
}

std::size_t& roomOf(unsigned char* block) noexcept { return *reinterpret_cast<std::size_t*>(block); }

// Room for at least `room` bytes; what it holds is not secret (released blocks were wiped).
unsigned char* take(std::size_t room) {
    if (room <= kShortRoom) room = kShortRoom;
    unsigned char* block = spareFor(room).exchange(nullptr, std::memory_order_acquire);
    if (block && roomOf(block) >= room) return block + kHeader;
    delete[] block;
    block = new unsigned char[kHeader + room];
    roomOf(block) = room;
    return block + kHeader;
}

// Takes back the bytes of take(), whose secret bytes the caller has wiped.
void give(unsigned char* bytes) noexcept {
    unsigned char* block = bytes - kHeader;
    unsigned char* none = nullptr;
    const std::size_t room = roomOf(block);
    if (room <= kLargestKept && spareFor(room).compare_exchange_strong(none, block, std::memory_order_release,
                                                                       std::memory_order_relaxed))
        return;
    delete[] block;
}

// The kept blocks go back to the heap when the library is unloaded.
struct SpareRelease {
    ~SpareRelease() {
        delete[] spareShort.exchange(nullptr);
        delete[] spareLong.exchange(nullptr);
    }
} const spareRelease;

}  // namespace plainblocks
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
        plainblocks::give(reinterpret_cast<unsigned char*>(bytes_));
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

namespace {

// Decrypts data into room bytes at plain: the plain text's length, its NUL after it and the rest
// of the room wiped; 0, with the whole room wiped, when a cipher step fails or the text is empty.
std::size_t decryptInto(SecureStringData const& data, unsigned char* plain, std::size_t room) {
    SecureStringKey key;
    CipherContext context = newCipherContext();
    int updateLength = 0;
    int finalLength = 0;
    bool decrypted =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.bytes(), data.iv.data()) == 1 &&
        EVP_DecryptUpdate(context.get(), plain, &updateLength, data.cipherText.data(),
                          static_cast<int>(data.cipherText.size())) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plain + updateLength, &finalLength) == 1;
    std::size_t length =
        decrypted ? static_cast<std::size_t>(updateLength) + static_cast<std::size_t>(finalLength) : 0;
    if (length == 0) {
        wipeMemory(plain, room);
        return 0;
    }
    plain[length] = 0;
    // The holder wipes its length and the NUL; the rest of the room goes blank now.
    wipeMemory(plain + length + 1, room - length - 1);
    return length;
}

}  // namespace

void SecureString::decrypt(UnsecureString& holder) const {
    holder.clear();
    if (!data_ || data_->cipherText.size() == 0) return;
    // Padded decryption may write up to one block more than it is given before the final
    // step takes the padding off again. The holder keeps the very bytes decrypted into, so
    // the plain text is never copied.
    std::size_t room = data_->cipherText.size() + kBlockLength;
    unsigned char* plain = plainblocks::take(room);
    std::size_t length = decryptInto(*data_, plain, room);
    if (length != 0)
        holder.adopt(reinterpret_cast<char*>(plain), length);
    else
        plainblocks::give(plain);
}

}  // namespace dmq
