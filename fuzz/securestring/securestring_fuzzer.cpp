// Secure strings against the host's OpenSSL: a text encrypts to AES-256-CBC under the build's
// key that OpenSSL decrypts to the same bytes, and decrypts back to them; a block of any IV and
// cipher bytes (tampered memory) decrypts to exactly what OpenSSL makes of it, or to nothing.
// The plain-text getters and the secure split against the rules on the plain text.
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dmq/securestringdata.h"
#include "fuzzsupport.h"
#include "orvaniutils/dmq/securestring.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/textutils.h"
#include "securestringkeylists.h"

namespace dmq {

struct SecureStringInspector {
    static SecureStringData const* data(SecureString const& text) { return text.data_.get(); }
    static void replace(SecureString& text, std::shared_ptr<const SecureStringData> data) {
        text.data_ = std::move(data);
    }
};

}  // namespace dmq

namespace {

using dmq::SecureString;
using dmq::SecureStringInspector;
using namespace orvaniutils;

// OpenSSL's reading of the block, or false where it refuses it (bad padding, a partial block).
bool opensslDecrypted(std::vector<unsigned char> const& iv, std::vector<unsigned char> const& cipher,
                      std::string& plain) {
    unsigned char key[32];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(kSecureStringKeyLists[0][i] ^ kSecureStringKeyLists[1][i]);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    std::vector<unsigned char> out(cipher.size() + 32);
    int update = 0, final = 0;
    bool const ok = EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv.data()) == 1 &&
                    EVP_DecryptUpdate(context, out.data(), &update, cipher.data(),
                                      static_cast<int>(cipher.size())) == 1 &&
                    EVP_DecryptFinal_ex(context, out.data() + update, &final) == 1;
    EVP_CIPHER_CTX_free(context);
    if (ok) plain.assign(reinterpret_cast<char*>(out.data()), static_cast<size_t>(update + final));
    return ok;
}

std::string decrypted(SecureString const& text) {
    dmq::UnsecureString holder;
    text.decrypt(holder);
    FUZZ_CHECK(holder.c_str()[holder.length()] == '\0');
    return std::string(holder.c_str(), holder.length());
}

std::vector<unsigned char> bytes(dmq::WipedBuffer const& buffer) {
    return std::vector<unsigned char>(buffer.data(), buffer.data() + buffer.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::string const delimiters = input.ConsumeRandomLengthString(4);
    std::vector<unsigned char> const iv = input.ConsumeBytes<unsigned char>(16);
    std::vector<unsigned char> const forged =
        input.ConsumeBytes<unsigned char>(input.ConsumeIntegralInRange(0, 80));
    std::string const text = input.ConsumeRemainingBytesAsString();

    SecureString const secure(text);
    FUZZ_CHECK(secure.isEmpty() == text.empty());
    FUZZ_CHECK(decrypted(secure) == text);
    if (!text.empty()) {
        dmq::SecureStringData const& block = *SecureStringInspector::data(secure);
        FUZZ_CHECK(block.ivLength() == 16 && block.cipherLength() == 16 * (text.size() / 16 + 1));
        std::string plain;
        FUZZ_CHECK(opensslDecrypted(bytes(block.iv), bytes(block.cipherText), plain) && plain == text);
    }

    // Cipher bytes of any kind under any IV.
    if (iv.size() == 16) {
        auto block = std::make_shared<dmq::SecureStringData>();
        block->empty = false;
        block->iv = dmq::WipedBuffer(16);
        std::memcpy(block->iv.data(), iv.data(), 16);
        block->cipherText = dmq::WipedBuffer(forged.size());
        if (!forged.empty()) std::memcpy(block->cipherText.data(), forged.data(), forged.size());
        SecureString tampered;
        SecureStringInspector::replace(tampered, block);
        std::string expected;
        bool const readable = !forged.empty() && opensslDecrypted(iv, forged, expected);
        FUZZ_CHECK(decrypted(tampered) == (readable ? expected : std::string()));
    }

    std::string const untilNul = text.substr(0, text.find('\0'));
    std::string unsecure = SecureStringUtils::getUnsecureString(secure);
    FUZZ_CHECK(unsecure == untilNul);
    FUZZ_CHECK(SecureStringUtils::getUnsecureWideString(secure) == toWideString(untilNul));

    std::vector<SecureString> tokens(1);
    std::wstring const wideDelimiters = toWideString(delimiters);
    split(secure, tokens, wideDelimiters);
    std::vector<std::wstring> expected;
    orvaniutils::split(toWideString(untilNul), expected, wideDelimiters);
    FUZZ_CHECK(tokens.size() == expected.size() + 1 && tokens[0].isEmpty());
    for (size_t i = 0; i < expected.size(); ++i)
        FUZZ_CHECK(SecureStringUtils::getUnsecureString(tokens[i + 1]) == toString(expected[i]));
    return 0;
}
