// The Base64 descriptors, exercised the way the framework's coders use them: bytes written with
// a variant's alphabet and padding and read back through its reverse table give the bytes
// again; the standard variant's text is OpenSSL's (EVP_EncodeBlock) and reads as OpenSSL reads
// it; the URL variant differs from it only in its two last characters and its padding.
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "dmq/base64encoding.h"
#include "fuzzsupport.h"

namespace {

std::string encoded(dmq::Encoding const& encoding, std::uint8_t const* data, std::size_t size) {
    const char* alphabet = encoding.alphabet();
    std::string text;
    for (std::size_t i = 0; i < size; i += 3) {
        unsigned const rest = static_cast<unsigned>(size - i < 3 ? size - i : 3);
        unsigned long group = static_cast<unsigned long>(data[i]) << 16;
        if (rest > 1) group |= static_cast<unsigned long>(data[i + 1]) << 8;
        if (rest > 2) group |= data[i + 2];
        for (unsigned k = 0; k < 4; ++k) {
            if (k <= rest)
                text += alphabet[(group >> (18 - 6 * k)) & 0x3F];
            else
                text += encoding.padding();
        }
    }
    return text;
}

// Reads a text of whole groups, the variant's padding text standing for its padding character,
// which reads as 0 as OpenSSL reads it; false at a character outside the alphabet.
bool decoded(dmq::Encoding const& encoding, std::string const& text, std::vector<std::uint8_t>& bytes) {
    std::string raw;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, encoding.padding().size(), encoding.padding()) == 0) {
            raw += encoding.rawPadding();
            i += encoding.padding().size();
        } else {
            raw += text[i++];
        }
    }
    auto const& table = encoding.decodeTable();
    bytes.clear();
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
        unsigned long group = 0;
        for (unsigned k = 0; k < 4; ++k) {
            unsigned char const c = static_cast<unsigned char>(raw[i + k]);
            if (table[c] == 0xFF) return false;
            group = (group << 6) | table[c];
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto const& standard = dmq::Base64Encoding::instance();
    auto const& url = dmq::Base64urlEncoding::instance();
    FUZZ_CHECK(!standard.isUrlVariant() && url.isUrlVariant());

    std::string const text = encoded(standard, data, size);
    std::vector<unsigned char> openssl(4 * ((size + 2) / 3) + 1);
    int const length = EVP_EncodeBlock(openssl.data(), data, static_cast<int>(size));
    FUZZ_CHECK(text == std::string(reinterpret_cast<char*>(openssl.data()), static_cast<size_t>(length)));

    std::vector<std::uint8_t> back;
    FUZZ_CHECK(decoded(standard, text, back));
    std::vector<unsigned char> read(text.size() + 3);
    int const readLength = EVP_DecodeBlock(read.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<int>(text.size()));
    FUZZ_CHECK(readLength == static_cast<int>(back.size()));
    FUZZ_CHECK(std::equal(back.begin(), back.end(), read.begin()));
    FUZZ_CHECK(back.size() >= size && std::equal(data, data + size, back.begin()));

    std::string const urlText = encoded(url, data, size);
    FUZZ_CHECK(decoded(url, urlText, back) && back.size() >= size &&
               std::equal(data, data + size, back.begin()));
    std::string withoutPadding;
    for (char c : text) {
        if (c == '=')
            withoutPadding += url.padding();
        else
            withoutPadding += c == '+' ? '-' : c == '/' ? '_' : c;
    }
    FUZZ_CHECK(urlText == withoutPadding);

    // Every byte the alphabet does not hold is refused, in either variant.
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char const c = data[i];
        std::string const alphabet = standard.alphabet();
        bool const known = alphabet.find(static_cast<char>(c)) != std::string::npos && c != 0;
        FUZZ_CHECK((standard.decodeTable()[c] != 0xFF) == (known || c == '='));
        if (known) FUZZ_CHECK(static_cast<unsigned char>(alphabet[standard.decodeTable()[c]]) == c);
    }
    return 0;
}
