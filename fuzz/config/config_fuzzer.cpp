// The configuration converters and the language table. Each converter against its constants
// compared as caseInsensitiveStringEquals compares (ASCII case ignored, nothing trimmed, up to
// the first NUL like the run-time library's comparison); the device-name list against the ";" rule; the
// language-table lookups against the table's rules (every English LANGID is en-US, a LANGID takes only its
// low 16 bits, a primary language without rows takes en-US's row, a file name is the base name and the row's
// suffix).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "orvaniutils/configutils.h"
#include "orvaniutils/spellcheckutils.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;
using namespace orvaniutils::ConfigUtils;

bool is(std::wstring const& whole, const wchar_t* constant) {
    std::wstring const text = whole.substr(0, whole.find(L'\0'));
    std::wstring const expected(constant);
    if (text.size() != expected.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        auto fold = [](wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; };
        if (fold(text[i]) != fold(expected[i])) return false;
    }
    return true;
}

void checkConverters(std::wstring const& text) {
    FUZZ_CHECK(Converter(text) == is(text, L"TRUE"));
    FUZZ_CHECK(OnPremSsoType::Converter(text) == (is(text, L"Kerberos")      ? OnPremSsoType::Kerberos
                                                  : is(text, L"Certificate") ? OnPremSsoType::Certificate
                                                                             : OnPremSsoType::NoOnPremSso));
    FUZZ_CHECK(ProductMode::Converter(text) == (is(text, L"Phone_Mode") ? ProductMode::PhoneMode
                                                : is(text, L"Default")  ? ProductMode::DefaultMode
                                                                        : ProductMode::UnknownMode));
    FUZZ_CHECK(PresenceServer::Converter(text) ==
               (is(text, L"KSP") ? PresenceServer::KspServer : PresenceServer::RivanoServer));
    FUZZ_CHECK(MediaPreference::Converter(text) == (is(text, L"AUDIO") ? MediaPreference::Audio
                                                    : is(text, L"PREVIEWVIDEO")
                                                        ? MediaPreference::PreviewVideo
                                                        : MediaPreference::Video));
    FUZZ_CHECK(DirectoryServer::Converter(text) == (is(text, L"Rivano") ? DirectoryServer::RivanoDirectory
                                                    : is(text, L"Qrm")  ? DirectoryServer::QrmDirectory
                                                                        : DirectoryServer::HvnDirectory));
    using namespace TelephonyConfigConstants;
    FUZZ_CHECK(CTIWindowBehaviourConvert(text) == (is(text, L"OnCalls")     ? OnCalls
                                                   : is(text, L"OnVideo")   ? OnVideo
                                                   : is(text, L"NotOnHold") ? NotOnHold
                                                   : is(text, L"Never")     ? Never
                                                                            : UnknownBehaviour));

    std::vector<std::string> expected;
    std::wstring piece;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L';') {
            if (!piece.empty()) expected.push_back(toString(piece));
            piece.clear();
        } else {
            piece += text[i];
        }
    }
    FUZZ_CHECK(ExcludeDMQDeviceNames::ConvertPrefixStringToVector(text) == expected);
}

void checkLanguageTable(int langId, std::wstring const& base) {
    auto const id = static_cast<unsigned short>(langId & 0xFFFF);
    unsigned const primary = id & 0x3FF;
    std::wstring const locale = langIdToLocale(id);
    std::wstring const cloud = getCloudFormatLocale(id);
    std::wstring const name = getLanguageFileName(langId, base.c_str());
    FUZZ_CHECK(name.compare(0, base.size(), base) == 0 && name.size() > base.size() &&
               name[base.size()] == L'_');
    FUZZ_CHECK(name == getLanguageFileName(id, base.c_str()));
    FUZZ_CHECK(getLanguageFileName(langId, nullptr) == name.substr(base.size()));
    FUZZ_CHECK(locale.size() == 5 && locale[2] == L'-');
    if (primary == 9) FUZZ_CHECK(locale == L"en-US" && name.substr(base.size()) == L"_EN");
    // Only English rows name the language "en": another primary language with it has no row.
    if (primary != 9 && locale == L"en-US")
        FUZZ_CHECK(cloud == L"en_US" && name.substr(base.size()) == L"_EN");
    // A sub-language without a row takes the default row of its primary language.
    unsigned short const unknownSub = static_cast<unsigned short>(primary | (0x3F << 10));
    if (langIdToLocale(unknownSub) != locale || getCloudFormatLocale(unknownSub) != cloud) {
        // Then this LANGID has a row of its own, which no other sub-language shares.
        FUZZ_CHECK((id >> 10) != 0x3F);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    int const langId = input.ConsumeIntegral<int>();
    std::wstring const base = toWideString(input.ConsumeRandomLengthString(16));
    std::vector<std::uint8_t> const rest = input.ConsumeRemainingBytes<std::uint8_t>();
    std::wstring const units = fuzz::unitsOf(rest.data(), rest.size());
    checkConverters(units);
    // The same text as its bytes, so that short constants in any case are reached often.
    checkConverters(std::wstring(rest.begin(), rest.end()));
    checkLanguageTable(langId, base.substr(0, base.find(L'\0')));
    return 0;
}
