// SHA-256 against OpenSSL: a message fed in pieces of any size, the digest after every piece,
// with the processor's SHA instructions and with the portable compression alternating; the
// text digest of the UTF-8 form and its hexadecimal writing; contexts that Sha256_Init did not
// prepare are refused and left unchanged.
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "orvaniutils/sha256.h"
#include "orvaniutils/textutils.h"
#include "sha256_internal.h"

namespace {

using orvaniutils::internal::Compression;

std::string upperHex(unsigned char const* bytes, size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < count; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
    }
    return hex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    bool const shaInstructions = orvaniutils::internal::processorHasShaExtensions();
    bool alternate = input.ConsumeBool();

    _Sha256Hash context;
    FUZZ_CHECK(Sha256_Init(&context) == 0);
    EVP_MD_CTX* reference = EVP_MD_CTX_new();
    EVP_MD_CTX* finished = EVP_MD_CTX_new();
    EVP_DigestInit_ex(reference, EVP_sha256(), nullptr);
    while (input.remaining_bytes() > 0) {
        std::vector<unsigned char> piece =
            input.ConsumeBytes<unsigned char>(input.ConsumeIntegralInRange<size_t>(0, 200));
        if (shaInstructions)
            orvaniutils::internal::useCompression(alternate ? Compression::ShaExtensions
                                                            : Compression::Portable);
        alternate = !alternate;
        FUZZ_CHECK(Sha256_Calc(&context, piece.data(), static_cast<long>(piece.size())) == 0);
        EVP_DigestUpdate(reference, piece.data(), piece.size());
        EVP_MD_CTX_copy_ex(finished, reference);
        unsigned char digest[32];
        EVP_DigestFinal_ex(finished, digest, nullptr);
        FUZZ_CHECK(std::memcmp(context.digest, digest, 32) == 0);
    }
    EVP_MD_CTX_free(finished);
    EVP_MD_CTX_free(reference);
    FUZZ_CHECK(Sha256_Calc(&context, nullptr, 0) == 0);
    _Sha256Hash const before = context;
    unsigned char byte = 0;
    FUZZ_CHECK(Sha256_Calc(&context, nullptr, 1) == -1 && Sha256_Calc(&context, &byte, -1) == -1);
    context.blockFill = 64;
    FUZZ_CHECK(Sha256_Calc(&context, &byte, 1) == -1);
    context.blockFill = before.blockFill;
    FUZZ_CHECK(std::memcmp(&context, &before, sizeof context) == 0);

    // The text digest: the units' UTF-8 form, unpaired surrogates as U+FFFD, up to the first NUL.
    std::wstring const units = orvaniutils::fuzz::unitsOf(data, size);
    std::wstring const text = units.substr(0, units.find(L'\0'));
    std::string const utf8 = orvaniutils::toString(text);
    AT::CStringT<wchar_t> const hex = Sha256String(text.c_str());
    if (text.empty()) {
        FUZZ_CHECK(hex.GetLength() == 0);
    } else {
        unsigned char digest[32];
        SHA256(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), digest);
        std::string const expected = upperHex(digest, 32);
        FUZZ_CHECK(std::wstring(hex.GetString()) == std::wstring(expected.begin(), expected.end()));
        FUZZ_CHECK(std::wstring(Sha256_GetFirst32(text.c_str()).GetString()) ==
                   std::wstring(expected.begin(), expected.begin() + 32));
    }
    FUZZ_CHECK(std::string(Hex2ASC(data, static_cast<int>(size)).GetString()) == upperHex(data, size));
    return 0;
}
