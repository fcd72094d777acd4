// The framework's Base64 descriptors: alphabets, reverse tables over every byte value, padding
// texts, and the one instance of each variant.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dmq/base64encoding.h"

namespace {

using dmq::Base64Encoding;
using dmq::Base64urlEncoding;
using dmq::Encoding;

// The expected values are spelled out as literals, so the tests compare each descriptor with
// something other than itself. `encoding` is a reference: a row doesn't own or copy the instance
// and must not outlive it.
struct Variant {
    const char* name;
    const Encoding& encoding;
    const char* alphabet;
    const char* padding;
    bool isUrl;
};

std::vector<Variant> variants() {
    return {
        {"base64", Base64Encoding::instance(),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", "=", false},
        {"base64url", Base64urlEncoding::instance(),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", "%3D", true},
    };
}

TEST(Base64Encoding, EachVariantDescribesItselfThroughTheAbstractInterface) {
    for (auto const& v : variants()) {
        SCOPED_TRACE(v.name);
        EXPECT_STREQ(v.alphabet, v.encoding.alphabet());
        EXPECT_EQ(64u, std::strlen(v.encoding.alphabet()));
        // Compares text, not pointers. The padding differs by variant, "%3D" being the
        // percent-encoded "=", while the raw padding below is "=" for both.
        EXPECT_EQ(v.padding, v.encoding.padding());
        EXPECT_EQ("=", v.encoding.rawPadding());
        EXPECT_EQ(v.isUrl, v.encoding.isUrlVariant());
    }
}

TEST(Base64Encoding, DecodeTableMapsEveryByteValue) {
    for (auto const& v : variants()) {
        SCOPED_TRACE(v.name);
        const std::string alphabet = v.alphabet;
        auto const& table = v.encoding.decodeTable();
        for (int byte = 0; byte < 256; ++byte) {
            // Searching a std::string leaves its terminating NUL out, so byte 0 counts as absent
            // instead of matching at index 64.
            size_t index = alphabet.find(static_cast<char>(byte));
            // A character's value is its position in the alphabet: '+' gives 62 in base64 but 0xFF
            // in base64url. '=' gives 0, the same as 'A', so a table lookup alone can't tell
            // padding from data.
            unsigned expected = index != std::string::npos ? static_cast<unsigned>(index)
                                : byte == '='              ? 0u
                                                           : 0xFFu;
            EXPECT_EQ(expected, table[static_cast<size_t>(byte)]) << "byte " << byte;
        }
    }
}

TEST(Base64Encoding, TheVariantsDifferInTheirLastTwoCharacters) {
    auto const& standard = Base64Encoding::instance().decodeTable();
    auto const& url = Base64urlEncoding::instance().decodeTable();
    const struct {
        char character;
        unsigned standardValue;
        unsigned urlValue;
    } rows[] = {{'=', 0, 0}, {'+', 62, 0xFF}, {'/', 63, 0xFF},    {'-', 0xFF, 62},      {'_', 0xFF, 63},
                {'A', 0, 0}, {'9', 61, 61},   {'\0', 0xFF, 0xFF}, {'\x80', 0xFF, 0xFF}, {'\xFF', 0xFF, 0xFF}};
    for (auto const& row : rows) {
        // Where char is signed, '\x80' is -128; the cast turns it into index 128 instead of a huge
        // out-of-range one.
        unsigned char byte = static_cast<unsigned char>(row.character);
        EXPECT_EQ(row.standardValue, standard[byte]) << "byte " << unsigned(byte);
        EXPECT_EQ(row.urlValue, url[byte]) << "byte " << unsigned(byte);
    }
}

TEST(Base64Encoding, OneInstancePerVariantForEveryThread) {
    // Starts out all null, so a slot that was never filled fails the comparisons below.
    const Encoding* seen[8][2] = {};
    std::vector<std::thread> threads;
    // Each thread writes only its own row, so the writes need no lock.
    for (auto& slot : seen)
        threads.emplace_back([&slot] {
            slot[0] = &Base64Encoding::instance();
            slot[1] = &Base64urlEncoding::instance();
        });
    // Joining first makes the threads' writes visible here and ends their use of `seen`.
    for (auto& thread : threads) thread.join();
    for (auto const& slot : seen) {
        EXPECT_EQ(&Base64Encoding::instance(), slot[0]);
        EXPECT_EQ(&Base64urlEncoding::instance(), slot[1]);
    }
    // The casts give both pointers one common type to compare.
    EXPECT_NE(static_cast<const Encoding*>(&Base64Encoding::instance()),
              static_cast<const Encoding*>(&Base64urlEncoding::instance()));
    // Equal addresses show that padding() returns a reference to one stored text on each call.
    EXPECT_EQ(&Base64Encoding::instance().padding(), &Base64Encoding::instance().padding())
        << "the padding texts live as long as the library";
}

TEST(Base64Encoding, LineSeparatorIsCarriageReturnLineFeed) {
    EXPECT_EQ(std::string("\r\n"), dmq::kLineSeparator);
    EXPECT_EQ(2u, dmq::kLineSeparator.size());
}

}  // namespace
