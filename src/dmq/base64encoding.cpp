/*
 * Derives both reverse tables from the alphabets at compile time and serves them, with the padding
 * texts, through one shared instance per variant. The instances are function-local statics that
 * this file's own static initialisers already request at load, so a later caller finds them built.
 * The padding strings are built on the first call that asks for them.
 */
#include "dmq/base64encoding.h"

namespace dmq {

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kBase64urlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr unsigned char kNotInAlphabet = 0xFF;
constexpr char kPaddingCharacter = '=';

// The parameter type takes exactly 64 characters plus the NUL, so an alphabet of another length
// does not compile. '+' becomes 62 in the standard table and stays 0xFF in the URL one, where '-'
// is 62.
constexpr std::array<unsigned char, 256> makeDecodeTable(const char (&alphabet)[65]) {
    std::array<unsigned char, 256> table{};
    for (auto& entry : table) entry = kNotInAlphabet;
    for (unsigned char value = 0; value < 64; ++value)
        table[static_cast<unsigned char>(alphabet[value])] = value;
    // '=' reads as 0 just like 'A', so a lookup alone cannot tell padding from data.
    table[static_cast<unsigned char>(kPaddingCharacter)] = 0;
    return table;
}

constexpr std::array<unsigned char, 256> kBase64DecodeTable = makeDecodeTable(kBase64Alphabet);
constexpr std::array<unsigned char, 256> kBase64urlDecodeTable = makeDecodeTable(kBase64urlAlphabet);

const std::string& rawPaddingText() {
    static const std::string text(1, kPaddingCharacter);
    return text;
}

// The framework may reach for the descriptors from the first moment the library is loaded.
[[maybe_unused]] const Encoding& loadedBase64 = Base64Encoding::instance();
[[maybe_unused]] const Encoding& loadedBase64url = Base64urlEncoding::instance();

}  // namespace

// The header's extern declaration gives this const external linkage; without it the name would be
// local to this file.
const std::string kLineSeparator = "\r\n";

const Base64Encoding& Base64Encoding::instance() {
    static const Base64Encoding encoding;
    return encoding;
}

const char* Base64Encoding::alphabet() const { return kBase64Alphabet; }

const std::array<unsigned char, 256>& Base64Encoding::decodeTable() const { return kBase64DecodeTable; }

const std::string& Base64Encoding::padding() const { return rawPaddingText(); }

const std::string& Base64Encoding::rawPadding() const { return rawPaddingText(); }

const Base64urlEncoding& Base64urlEncoding::instance() {
    static const Base64urlEncoding encoding;
    return encoding;
}

const char* Base64urlEncoding::alphabet() const { return kBase64urlAlphabet; }

const std::array<unsigned char, 256>& Base64urlEncoding::decodeTable() const { return kBase64urlDecodeTable; }

const std::string& Base64urlEncoding::padding() const {
    static const std::string escapedEquals = "%3D";
    return escapedEquals;
}

const std::string& Base64urlEncoding::rawPadding() const { return rawPaddingText(); }

}  // namespace dmq
