// dmq::SecureString and the plain-text helpers: what is encrypted, how long the cipher text
// is, that copies share one block, that plain text comes back exactly (or cut at a NUL), that
// a tampered cipher text or a failed random generator gives the defined empty result, and
// that the key is the one the key-file setting describes; and the zero fill and the guard that
// wipes plain copies, also when an exception leaves their scope. The encrypted block is reached
// through the library's objects (INTERNAL).
#include "orvaniutils/dmq/securestring.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "commandlinehandoff.h"
#include "dmq/securestringdata.h"
#include "dmq/wiping.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/textutils.h"
#include "securestringkeylists.h"
#include "support/memorysearch.h"
#include "support/testsupport.h"

namespace {

// The one array allocation of this size is refused while a RefusedArrayAllocation lives, as
// when memory runs out: a secure string's cipher buffer, the allocation right after a caller
// made its plain copy. Every other array allocation of the program is the C runtime's.
std::atomic<std::size_t> refusedArraySize{0};

class RefusedArrayAllocation {
public:
    explicit RefusedArrayAllocation(std::size_t size) { refusedArraySize = size; }
    ~RefusedArrayAllocation() { refusedArraySize = 0; }
    RefusedArrayAllocation(RefusedArrayAllocation const&) = delete;
    RefusedArrayAllocation& operator=(RefusedArrayAllocation const&) = delete;
};

}  // namespace

void* operator new[](std::size_t size) {
    if (size != 0 && size == refusedArraySize.load()) throw std::bad_alloc();
    if (void* bytes = std::malloc(size == 0 ? 1 : size)) return bytes;
    throw std::bad_alloc();
}
void operator delete[](void* bytes) noexcept { std::free(bytes); }
void operator delete[](void* bytes, std::size_t) noexcept { std::free(bytes); }

namespace dmq {

// Lets the tests look behind the public interface at the block in data_. The pointers show whether
// two strings share a block, the lengths and bytes in it can be checked, and the mutable form lets
// a test damage it on purpose.
struct SecureStringInspector {
    static SecureStringData const* data(SecureString const& text) { return text.data_.get(); }
    // The cast is needed because the inspector hands the block out as const. Since copies share
    // one block, a write through this pointer changes every copy of the string, so use it only on
    // a string that has not been copied.
    static SecureStringData* mutableData(SecureString& text) {
        return const_cast<SecureStringData*>(text.data_.get());
    }
    // Copies the buffer into a vector because a vector has the comparison and the iteration that
    // the checks below need.
    static std::vector<unsigned char> bytes(WipedBuffer const& buffer) {
        return std::vector<unsigned char>(buffer.data(), buffer.data() + buffer.size());
    }
};

}  // namespace dmq

namespace {

using dmq::SecureString;
using dmq::SecureStringData;
using dmq::SecureStringInspector;
using dmq::UnsecureString;
using orvaniutils::SecureStringUtils;
using testsupport::repeated;

static_assert(!std::is_copy_constructible_v<UnsecureString> && !std::is_copy_assignable_v<UnsecureString>,
              "a copied holder would free and wipe the same bytes twice");

// Encrypts and decrypts in one step. Texts given to it must hold no NUL, because getUnsecureString
// stops at the first one.
std::string roundTrip(std::string const& text) {
    return SecureStringUtils::getUnsecureString(SecureString(text));
}

TEST(SecureString, EmptyTextGivesAnEmptyStringWithoutIvOrCipherText) {
    for (SecureString const& empty : {SecureString(), SecureString(std::string())}) {
        EXPECT_TRUE(empty.isEmpty());
        SecureStringData const* data = SecureStringInspector::data(empty);
        // An empty string may have no block at all or a block with nothing in it. Both are
        // accepted, so the lengths are read only when there is a block.
        if (data) {
            EXPECT_EQ(0u, data->ivLength());
            EXPECT_EQ(0u, data->cipherLength());
        }
        EXPECT_EQ("", SecureStringUtils::getUnsecureString(empty));
        EXPECT_EQ(L"", SecureStringUtils::getUnsecureWideString(empty));
        UnsecureString holder;
        empty.decrypt(holder);
        EXPECT_TRUE(holder.empty());
        // Even an empty holder must give a readable C string: EXPECT_STREQ would fail on a null
        // pointer here.
        EXPECT_STREQ("", holder.c_str());
    }
}

TEST(SecureString, CipherTextIsWholeBlocksWithAFullPaddingBlockAfterAMultipleOf16) {
    struct Case {
        size_t plain;
        uint32_t cipher;
    };
    // The padding adds 1 to 16 bytes, so the cipher length is (plain / 16 + 1) * 16: 15 bytes give
    // 16, 16 give 32, and 4096 give 4112.
    for (Case c : {Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}, Case{31, 32}, Case{32, 48},
                   Case{4096, 4112}}) {
        SecureString text(std::string(c.plain, 'p'));
        ASSERT_FALSE(text.isEmpty()) << c.plain;
        EXPECT_EQ(c.cipher, SecureStringInspector::data(text)->cipherLength()) << c.plain << " plain bytes";
        EXPECT_EQ(16u, SecureStringInspector::data(text)->ivLength());
    }
}

// Equal cipher texts would reveal that two strings hold the same password. In CBC mode a different
// IV changes the first block and, through the chaining, the blocks after it.
TEST(SecureString, SameTextTwiceHasDifferentIvsAndCipherTexts) {
    SecureString a("the same password");
    SecureString b("the same password");
    EXPECT_NE(SecureStringInspector::bytes(SecureStringInspector::data(a)->iv),
              SecureStringInspector::bytes(SecureStringInspector::data(b)->iv));
    EXPECT_NE(SecureStringInspector::bytes(SecureStringInspector::data(a)->cipherText),
              SecureStringInspector::bytes(SecureStringInspector::data(b)->cipherText));
}

TEST(SecureString, CipherTextDoesNotHoldThePlainText) {
    // 64 repeats of 7 bytes make 448 bytes, or 28 blocks before the padding. As 7 and 16 have no
    // common factor, the word starts at each of the 16 offsets within a block, so a single block
    // left in the clear is likely to show.
    std::string plain = repeated("secret!", 64);
    SecureString text(plain);
    auto cipher = SecureStringInspector::bytes(SecureStringInspector::data(text)->cipherText);
    std::string cipherAsText(cipher.begin(), cipher.end());
    EXPECT_EQ(std::string::npos, cipherAsText.find("secret"));
}

TEST(SecureString, CopiesShareOneBlockAndOutliveTheOriginal) {
    // Made on the heap so that it can be destroyed before the copies are read. The addresses are
    // compared while it still exists; afterwards the copies alone must keep the block alive.
    auto* original = new SecureString("shared text");
    SecureString copy(*original);
    SecureString assigned;
    assigned = *original;
    EXPECT_EQ(SecureStringInspector::data(*original), SecureStringInspector::data(copy));
    EXPECT_EQ(SecureStringInspector::data(*original), SecureStringInspector::data(assigned));
    delete original;
    EXPECT_EQ("shared text", SecureStringUtils::getUnsecureString(copy));
    EXPECT_EQ("shared text", SecureStringUtils::getUnsecureString(assigned));
}

TEST(SecureString, PlainBytesComeBackExactlyWhateverTheyAre) {
    std::string everyByte;
    // Starts at 1 because a zero byte would cut the text that roundTrip gives back.
    for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
    for (std::string const& text : {std::string("x"), std::string("\xFF\xFE invalid \xC3"),
                                    std::string("\xED\xA0\x80 lone surrogate in UTF-8"), everyByte,
                                    repeated("0123456789abcdef", 65536) /* 1 MiB */}) {
        EXPECT_EQ(text, roundTrip(text)) << text.size() << " bytes";
    }
}

// Each side of every block boundary: the holder has exactly the plain bytes, then a NUL.
TEST(SecureString, EveryLengthUpTo300ComesBackWithANulAfterIt) {
    for (size_t length = 1; length <= 300; ++length) {
        std::string text;
        // The letter depends on both the position and the length, so bytes left from another
        // length or moved by a block show up. A shift of 16 places moves the letter by 112 % 26 =
        // 8, never by 0.
        for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + (i * 7 + length) % 26);
        UnsecureString holder;
        SecureString(text).decrypt(holder);
        // Stops here on a wrong length, because the comparison and the check for the NUL below
        // would otherwise read past the holder's bytes.
        ASSERT_EQ(length, holder.length());
        EXPECT_EQ(0, std::memcmp(text.data(), holder.c_str(), length)) << length << " bytes";
        EXPECT_EQ('\0', holder.c_str()[length]) << length << " bytes";
    }
}

TEST(SecureString, TextIsCutAtAnInnerNulButTheHolderCountsEveryByte) {
    // The count is needed, as the constructor without it would stop at the NUL: 4 letters, the NUL
    // and 8 letters make 13.
    std::string withNul("user\0password", 13);
    SecureString text(withNul);
    EXPECT_EQ("user", SecureStringUtils::getUnsecureString(text));
    UnsecureString holder;
    text.decrypt(holder);
    EXPECT_EQ(13u, holder.length());
    EXPECT_EQ(0, std::memcmp(withNul.data(), holder.c_str(), 13));
    EXPECT_EQ('\0', holder.c_str()[13]);
}

TEST(SecureString, WideTextIsTheUtf16FormOfTheUtf8Bytes) {
    EXPECT_EQ(L"J\u00FCrgen \u4E2D\u6587 \U0001F600",
              SecureStringUtils::getUnsecureWideString(
                  SecureString("J\xC3\xBCrgen \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80")));
    // Invalid UTF-8, and a surrogate encoded on its own, become U+FFFD.
    std::wstring invalid =
        SecureStringUtils::getUnsecureWideString(SecureString("a\xFF"
                                                              "b"));
    EXPECT_EQ(L"a\uFFFDb", invalid);
    std::wstring lone = SecureStringUtils::getUnsecureWideString(SecureString("\xED\xA0\x80"));
    // How many replacement characters the three bytes give is left open. There must be at least
    // one, and nothing else.
    EXPECT_FALSE(lone.empty());
    EXPECT_EQ(std::wstring::npos, lone.find_first_not_of(L'\uFFFD'));
}

// ---- Tampering ----

SecureString tampered(std::string const& text, void (*tamper)(SecureStringData&)) {
    // A new string has its block to itself, so the damage reaches no other string. The returned
    // value still refers to the damaged block.
    SecureString secure(text);
    tamper(*SecureStringInspector::mutableData(secure));
    return secure;
}

TEST(SecureString, TamperedCipherTextsDecryptToNothing) {
    struct Case {
        const char* what;
        void (*tamper)(SecureStringData&);
    };
    // A text of 16 bytes gives 32 of cipher text, so size - 17 is index 15, the last byte of the
    // first block. Flipping 0x10 there turns the last padding byte from 0x10 into 0. Cutting 3
    // bytes leaves 29, which is not a whole number of blocks.
    const Case cases[] = {
        // The padding's last byte becomes 0, which no padding has: the text of 16 bytes ends
        // in a block of sixteen 0x10, and the block before it decides that block's bytes.
        {"padding made invalid",
         [](SecureStringData& d) { d.cipherText.data()[d.cipherText.size() - 17] ^= 0x10; }},
        {"cut inside a block", [](SecureStringData& d) { d.cipherText.shrink(d.cipherText.size() - 3); }},
        {"last block dropped", [](SecureStringData& d) { d.cipherText.shrink(d.cipherText.size() - 16); }},
    };
    for (Case const& c : cases) {
        // The final "!" matters when the last block is dropped: the remaining block then ends in
        // 0x21, or 33, which is more than the 16 a padding byte can say, so decryption must fail.
        SecureString secure = tampered("exactly sixteen!", c.tamper);
        EXPECT_EQ("", SecureStringUtils::getUnsecureString(secure)) << c.what;
        // The holder is checked as well, because an empty std::string could also come from
        // decrypted bytes that begin with a NUL.
        UnsecureString holder;
        secure.decrypt(holder);
        EXPECT_TRUE(holder.empty()) << c.what;
    }
}

TEST(SecureString, ReusedHolderIsEmptiedWhenTheNextDecryptionFails) {
    UnsecureString holder;
    SecureString("first text").decrypt(holder);
    // The holder must really contain text first, or finding it empty after the failure would prove
    // nothing.
    ASSERT_STREQ("first text", holder.c_str());
    // "second" is one block padded with ten 0x0A; the IV decides that block's bytes, and its
    // last byte flipped by 0x0A leaves a padding byte of 0, which always fails.
    tampered("second", [](SecureStringData& d) { d.iv.data()[d.iv.size() - 1] ^= 0x0A; }).decrypt(holder);
    EXPECT_TRUE(holder.empty());
    EXPECT_STREQ("", holder.c_str());
    // A failed decryption must not spoil the holder for later use, and an empty source must clear
    // it just as a failure does.
    SecureString("third").decrypt(holder);
    EXPECT_STREQ("third", holder.c_str());
    SecureString().decrypt(holder);
    EXPECT_TRUE(holder.empty());
}

TEST(SecureString, MovedHolderOwnsTheBytesOnce) {
    UnsecureString holder;
    SecureString("moved").decrypt(holder);
    UnsecureString target(std::move(holder));
    EXPECT_STREQ("moved", target.c_str());
    // Reading the moved-from holder is deliberate: it must have given up its bytes, or both
    // destructors would release them.
    EXPECT_TRUE(holder.empty());
    UnsecureString other;
    other = std::move(target);
    EXPECT_STREQ("moved", other.c_str());
}

// A released holder's block is kept, wiped, for the next decryption of its kind; whichever way
// the holder lets go of it (emptied, destroyed, moved into another that is destroyed, refilled
// with another text), no byte of the text stays in it. The block is still the library's when
// it is read here: this thread made the last decryption and nothing else runs meanwhile.
TEST(SecureString, AKeptBlockHoldsNoPlainByteOnceReleased) {
    const std::string texts[] = {"short secret 0123456789", std::string(4000, 'S') + "long secret"};
    const std::function<void(std::unique_ptr<UnsecureString>&)> releases[] = {
        [](std::unique_ptr<UnsecureString>& holder) { holder->clear(); },
        [](std::unique_ptr<UnsecureString>& holder) { holder.reset(); },
        [](std::unique_ptr<UnsecureString>& holder) { UnsecureString target(std::move(*holder)); },
        [](std::unique_ptr<UnsecureString>& holder) {
            UnsecureString target;
            target = std::move(*holder);
        },
        [](std::unique_ptr<UnsecureString>& holder) { SecureString("other").decrypt(*holder); },
    };
    for (std::string const& text : texts) {
        const SecureString secure(text);
        for (size_t i = 0; i < sizeof releases / sizeof releases[0]; ++i) {
            auto holder = std::make_unique<UnsecureString>();
            secure.decrypt(*holder);
            ASSERT_EQ(text, holder->c_str());
            const char* block = holder->c_str();
            releases[i](holder);
            const char* end = block + text.size() + 1;
            EXPECT_EQ(end, std::search(block, end, text.begin(), text.begin() + 8))
                << "release " << i << " of a text of " << text.size() << " bytes";
        }
    }
}

// ---- Key and cipher ----

TEST(SecureString, CipherTextIsAes256CbcUnderTheKeyOfTheKeyFileSetting) {
    unsigned char key[32];
    // The key is worked out here from the two lists, byte by byte with XOR, and not taken from the
    // library, so a change in how the library forms its key makes this test fail.
    for (int i = 0; i < 32; ++i) key[i] = kSecureStringKeyLists[0][i] ^ kSecureStringKeyLists[1][i];
    std::string plain = "decrypted by another module";
    SecureString secure(plain);
    SecureStringData const* data = SecureStringInspector::data(secure);
    // EVP_DecryptUpdate may write up to one block more than its input, hence the 16 spare bytes.
    std::vector<unsigned char> out(data->cipherLength() + 16);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ASSERT_NE(nullptr, context);
    int update = 0, final = 0;
    ASSERT_EQ(1, EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, data->iv.data()));
    ASSERT_EQ(1, EVP_DecryptUpdate(context, out.data(), &update, data->cipherText.data(),
                                   static_cast<int>(data->cipherLength())));
    // The update call holds back the last block until its padding can be checked. Of the 27 plain
    // bytes it writes 16, and this call adds the other 11 behind them.
    ASSERT_EQ(1, EVP_DecryptFinal_ex(context, out.data() + update, &final));
    EVP_CIPHER_CTX_free(context);
    EXPECT_EQ(plain, std::string(out.begin(), out.begin() + update + final));
}

// A generator that always fails, as RAND_bytes reports an exhausted or broken entropy source.
int failingBytes(unsigned char*, int) { return 0; }
int failingStatus() { return 0; }

// Replacing the generator's method is deprecated, and the only way to make RAND_bytes fail.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(SecureString, FailedRandomGeneratorLeavesTheStringEmptyRatherThanUseAKnownIv) {
    RAND_METHOD failing{};
    failing.bytes = failingBytes;
    failing.pseudorand = failingBytes;
    failing.status = failingStatus;
    // The method is set for the whole process, so the one in use is kept and put back before the
    // checks on the string.
    RAND_METHOD const* previous = RAND_get_rand_method();
    ASSERT_EQ(1, RAND_set_rand_method(&failing));
    unsigned char probe[16];
    // The result is only noted here. An ASSERT at this point would return from the test with the
    // failing generator still in place for the tests that follow.
    bool generatorFails = RAND_bytes(probe, 16) != 1;
    SecureString secure("no IV for me");
    RAND_set_rand_method(previous);
    ASSERT_TRUE(generatorFails) << "the replaced generator must be the one RAND_bytes uses";
    EXPECT_TRUE(secure.isEmpty());
    EXPECT_EQ(0u, SecureStringInspector::data(secure)->cipherLength());
    EXPECT_EQ(0u, SecureStringInspector::data(secure)->ivLength());
    EXPECT_EQ("", SecureStringUtils::getUnsecureString(secure));
    EXPECT_EQ("works again", roundTrip("works again"));
}
#pragma GCC diagnostic pop

TEST(SecureString, WipedBuffersStartAt0xFFAndWipeMemoryZeroes) {
    dmq::WipedBuffer buffer(40);
    // The 0xFF start value makes the second loop meaningful: the zeroes found there can only come
    // from wipeMemory, not from a fresh allocation.
    for (unsigned char b : SecureStringInspector::bytes(buffer)) EXPECT_EQ(0xFF, b);
    dmq::wipeMemory(buffer.data(), buffer.size());
    for (unsigned char b : SecureStringInspector::bytes(buffer)) EXPECT_EQ(0, b);
}

// Exactly the bytes asked for, at any alignment: none before or after them.
TEST(SecureString, WipeMemoryZeroesExactlyTheRangeAtAnyAlignment) {
    struct Row {
        size_t offset, length;
    } const rows[] = {{0, 0}, {1, 1}, {3, 5}, {1, 16}, {7, 33}, {0, 4096}, {5, 4096 + 11}};
    for (Row const& row : rows) {
        // The 8 extra bytes catch writes past the end, and the offset bytes catch writes before
        // the start. For {7, 33} the buffer has 48 bytes, of which 7 to 39 must become 0 and the
        // rest stay 0xA5.
        std::vector<unsigned char> bytes(row.offset + row.length + 8, 0xA5);
        dmq::wipeMemory(bytes.data() + row.offset, row.length);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bool inside = i >= row.offset && i < row.offset + row.length;
            ASSERT_EQ(inside ? 0 : 0xA5, bytes[i])
                << "offset " << row.offset << ", length " << row.length << ", byte " << i;
        }
    }
}

static_assert(!std::is_copy_constructible_v<dmq::WipeOnExit> && !std::is_copy_assignable_v<dmq::WipeOnExit> &&
                  std::is_nothrow_move_constructible_v<dmq::WipeOnExit> &&
                  !std::is_move_assignable_v<dmq::WipeOnExit>,
              "a copied guard would wipe twice, an assigned one would drop the duty it had");

// The units a string held and its terminator, read through the buffer it keeps after a wipe.
template <class Char>
struct HeldText {
    explicit HeldText(std::basic_string<Char> const& text)
        : buffer(text.data()), length(text.size()), capacity(text.capacity()) {}
    bool zeroed() const {
        return std::all_of(buffer, buffer + length + 1, [](Char unit) { return unit == Char(0); });
    }
    std::basic_string<Char> held() const { return std::basic_string<Char>(buffer, length); }
    Char const* buffer;
    std::size_t length;
    std::size_t capacity;
};

template <class Char>
void expectWipedByThrow(std::basic_string<Char> text) {
    HeldText<Char> const before(text);
    try {
        dmq::WipeOnExit wipe(text);
        throw std::runtime_error("the call after the copy failed");
    } catch (std::runtime_error const&) {
    }
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(before.buffer, text.data()) << "the buffer stays";
    EXPECT_EQ(before.capacity, text.capacity());
    EXPECT_TRUE(before.zeroed()) << before.length << " units";
}

TEST(WipeOnExit, AStringIsWipedWhenItsScopeIsLeftByAnException) {
    expectWipedByThrow(std::string("pw"));  // in the string object itself
    expectWipedByThrow(std::string("a secret passphrase long enough for the heap"));
    expectWipedByThrow(std::string("nul\0inside the secret", 21));
    expectWipedByThrow(std::wstring(L"pw"));
    expectWipedByThrow(std::wstring(L"a wide secret passphrase long enough for the heap") + wchar_t(0xD800));
    expectWipedByThrow(std::string(1 << 20, 's'));
    expectWipedByThrow(std::string());
}

// What the string holds when the scope ends is wiped: a text assigned meanwhile, in a buffer
// of its own, as well.
TEST(WipeOnExit, AStringIsWipedAsItStandsWhenTheScopeEnds) {
    std::string text = "short";
    std::unique_ptr<HeldText<char>> grown;
    {
        dmq::WipeOnExit wipe(text);
        text = std::string(300, 'g');
        grown = std::make_unique<HeldText<char>>(text);
    }
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(grown->buffer, text.data());
    EXPECT_TRUE(grown->zeroed());
}

TEST(WipeOnExit, EveryStringOfAListIsWipedWhenAnExceptionLeavesTheScope) {
    std::vector<std::string> tokens = {"[SIGNIN]", "alice", "a password long enough for the heap", ""};
    std::vector<HeldText<char>> held;
    for (std::string const& token : tokens) held.emplace_back(token);
    try {
        dmq::WipeOnExit wipe(tokens);
        throw std::bad_alloc();
    } catch (std::bad_alloc const&) {
    }
    ASSERT_EQ(4u, tokens.size()) << "the list keeps its entries";
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_TRUE(tokens[i].empty()) << i;
        EXPECT_TRUE(held[i].zeroed()) << i;
    }
}

TEST(WipeOnExit, BytesAreWipedExactlyWhenAnExceptionLeavesTheScope) {
    unsigned char bytes[48];
    std::fill(std::begin(bytes), std::end(bytes), 0xA5);
    try {
        dmq::WipeOnExit wipe(bytes + 8, 32);
        throw std::runtime_error("failed");
    } catch (std::runtime_error const&) {
    }
    for (std::size_t i = 0; i < sizeof bytes; ++i) EXPECT_EQ(i >= 8 && i < 40 ? 0 : 0xA5, bytes[i]) << i;
}

// A guard handed on wipes once, at the end of the one that holds it last; one wiped early
// leaves the target alone afterwards.
TEST(WipeOnExit, TheDutyMovesWithTheGuardAndEndsWithAnEarlyWipe) {
    std::string text = "handed on";
    {
        auto first = std::make_unique<dmq::WipeOnExit>(text);
        dmq::WipeOnExit second(std::move(*first));
        first.reset();
        EXPECT_EQ("handed on", text) << "the guard moved from has nothing to wipe";
    }
    EXPECT_TRUE(text.empty());

    std::string popped = "about to leave a queue";
    HeldText<char> const held(popped);
    {
        dmq::WipeOnExit wipe(popped);
        wipe.wipeNow();
        EXPECT_TRUE(held.zeroed());
        popped = "refilled";
    }
    EXPECT_EQ("refilled", popped);
}

// The receiving instance makes a narrow copy of the command line for its secure string. When
// the secure string cannot be made (memory ran out), the copy must still be wiped before the
// heap takes it back.
TEST(WipeOnExit, TheHandOffsPlainCopyIsWipedWhenTheSecureStringCannotBeMade) {
    constexpr std::size_t kLength = 3001;
    constexpr std::size_t kCipherBuffer = kLength + 32;
    constexpr std::size_t kProbeFrom = 1500, kProbeLength = 64;
    std::wstring line(kLength, L' ');
    for (std::size_t i = 0; i < kLength; ++i) line[i] = static_cast<wchar_t>(testsupport::secretLetter(i));
    dmq::WipedBuffer block = orvaniutils::handoff::buildBlock(line, false);
    dmq::wipeText(line);

    {
        std::string control(kLength, ' ');
        for (std::size_t i = 0; i < kLength; ++i) control[i] = testsupport::secretLetter(i);
        ASSERT_TRUE(testsupport::privateMemoryHoldsNarrowSecret(kProbeFrom, kProbeLength))
            << "the search finds a narrow copy";
        dmq::wipeText(control);
    }
    ASSERT_FALSE(testsupport::privateMemoryHoldsNarrowSecret(kProbeFrom, kProbeLength))
        << "no narrow copy before the call";

    {
        RefusedArrayAllocation refused(kCipherBuffer);
        EXPECT_THROW(orvaniutils::handoff::receiveBlock(block.data(), block.size()), std::bad_alloc);
    }
    EXPECT_FALSE(testsupport::privateMemoryHoldsNarrowSecret(kProbeFrom, kProbeLength))
        << "the plain copy was freed unwiped";
}

TEST(SecureString, CopiesAreDecryptedFromManyThreadsAtOnce) {
    SecureString shared("read by every thread");
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The string is captured by value, so each thread has its own copy of the one shared
        // block. The threads only count mismatches, and the check is made after they have been
        // joined.
        threads.emplace_back([shared, &mismatches] {
            for (int i = 0; i < 500; ++i) {
                SecureString copy = shared;
                if (SecureStringUtils::getUnsecureString(copy) != "read by every thread") ++mismatches;
                // Encrypting in the loop as well puts the making of new strings under the same
                // load as the reading of the shared one.
                if (roundTrip("own text") != "own text") ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0, mismatches.load());
}

// ---- split ----

std::vector<std::string> plainTokens(std::vector<SecureString> const& tokens) {
    std::vector<std::string> plain;
    for (auto const& token : tokens) plain.push_back(SecureStringUtils::getUnsecureString(token));
    return plain;
}

TEST(SecureStringSplit, TokensFollowTheTextSplitRuleAndAreAppended) {
    struct Case {
        std::string text;
        std::wstring delimiters;
        std::vector<std::string> tokens;
    };
    // Runs of delimiters, also at either end, give no empty tokens, and an empty delimiter set
    // leaves the text whole. U+00A0 is two bytes in UTF-8, so that row shows that delimiters are
    // matched as characters, not as single bytes.
    const Case cases[] = {
        {"alice s3cret", L" ", {"alice", "s3cret"}},
        {"  a,, b ,c  ", L" ,", {"a", "b", "c"}},
        {",,,", L",", {}},
        {"", L" ", {}},
        {"no delimiters", L"", {"no delimiters"}},
        {"J\xC3\xBCrgen\xC2\xA0pw", L"\u00A0", {"J\xC3\xBCrgen", "pw"}},
        {"a\xFF"
         "b c",
         L" ",
         {"a\xEF\xBF\xBD"
          "b",
          "c"}},  // invalid UTF-8 comes back as U+FFFD
    };
    for (Case const& c : cases) {
        // The token already in the vector must still come first afterwards, which shows that split
        // appends and does not clear.
        std::vector<SecureString> tokens{SecureString("kept")};
        orvaniutils::split(SecureString(c.text), tokens, c.delimiters);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(expected, plainTokens(tokens)) << c.text;
    }
}

TEST(SecureStringSplit, OneMebibyteOfTokens) {
    std::vector<SecureString> tokens;
    orvaniutils::split(SecureString(repeated("tok ", 262144)), tokens, L" ");
    // Each "tok " is 4 bytes, so 262144 of them make 1 MiB. The space at the very end must not add
    // an empty token to the count.
    ASSERT_EQ(262144u, tokens.size());
    EXPECT_EQ("tok", SecureStringUtils::getUnsecureString(tokens.back()));
}

}  // namespace
