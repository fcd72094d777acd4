// Configuration texts and converters: each converter against the case rule (letters folded,
// nothing trimmed) and its default, the constant texts, the device-name prefixes and the
// one-window flag.
#include "orvaniutils/configutils.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/testsupport.h"

namespace {

using namespace orvaniutils::ConfigUtils;

// Pairs one input with the result wanted for it. Enum may be any type that can be compared and
// printed, and the first test uses bool. Being a plain aggregate, it lets the tables be written as
// brace lists.
template <class Enum>
struct ConverterCase {
    const wchar_t* text;
    Enum expected;
};

TEST(ConfigConverters, TruthIsOnlyTrueInAnyCase) {
    // The whole text has to match, not just a part: "TRU" is one letter short and "TRUEX" one too
    // long, so both give false, as do other common spellings of yes such as "1".
    ConverterCase<bool> const cases[] = {
        {L"true", true}, {L"True", true},   {L"TRUE", true},       {L"tRuE", true},   {L"FALSE", false},
        {L"1", false},   {L"yes", false},   {L"", false},          {L"TRUE ", false}, {L" TRUE", false},
        {L"TRU", false}, {L"TRUEX", false}, {L"\xFF54rue", false},  // a full-width t is not a letter to fold
    };
    // The text is added to the failure message because the values alone, true against false, would
    // not tell which row failed.
    for (auto const& c : cases) EXPECT_EQ(c.expected, Converter(c.text)) << testsupport::utf8(c.text);
    // A very long text that starts with the right letter must still give plain false.
    EXPECT_FALSE(Converter(std::wstring(testsupport::kMiB, L'T')));
}

// Each block mixes known texts with unknown ones, and the empty text is tried on every converter
// because it must lead to the same default as an unknown word.
TEST(ConfigConverters, EachConverterFallsBackToItsDefault) {
    EXPECT_EQ(OnPremSsoType::Kerberos, OnPremSsoType::Converter(L"kerberos"));
    EXPECT_EQ(OnPremSsoType::Certificate, OnPremSsoType::Converter(L"CERTIFICATE"));
    EXPECT_EQ(OnPremSsoType::NoOnPremSso, OnPremSsoType::Converter(L""));
    EXPECT_EQ(OnPremSsoType::NoOnPremSso, OnPremSsoType::Converter(L"Kerberos "));

    EXPECT_EQ(ProductMode::PhoneMode, ProductMode::Converter(L"phone_mode"));
    // This converter keeps two results apart: the word "default" gives DefaultMode, while a text
    // it does not know gives UnknownMode.
    EXPECT_EQ(ProductMode::DefaultMode, ProductMode::Converter(L"default"));
    EXPECT_EQ(ProductMode::UnknownMode, ProductMode::Converter(L"Phone Mode"));
    EXPECT_EQ(ProductMode::UnknownMode, ProductMode::Converter(L""));

    EXPECT_EQ(PresenceServer::KspServer, PresenceServer::Converter(L"ksp"));
    // RivanoServer is both the match for its own name and the fallback, so "ksp" is the one text
    // in this block that leads elsewhere.
    EXPECT_EQ(PresenceServer::RivanoServer, PresenceServer::Converter(L"Rivano"));
    EXPECT_EQ(PresenceServer::RivanoServer, PresenceServer::Converter(L"anything"));
    EXPECT_EQ(PresenceServer::RivanoServer, PresenceServer::Converter(L""));

    EXPECT_EQ(MediaPreference::Audio, MediaPreference::Converter(L"Audio"));
    EXPECT_EQ(MediaPreference::PreviewVideo, MediaPreference::Converter(L"previewvideo"));
    EXPECT_EQ(MediaPreference::Video, MediaPreference::Converter(L"video"));
    EXPECT_EQ(MediaPreference::Video, MediaPreference::Converter(L""));
    EXPECT_EQ(MediaPreference::Video, MediaPreference::Converter(L"preview video"));

    EXPECT_EQ(DirectoryServer::RivanoDirectory, DirectoryServer::Converter(L"RIVANO"));
    EXPECT_EQ(DirectoryServer::QrmDirectory, DirectoryServer::Converter(L"QRM"));
    EXPECT_EQ(DirectoryServer::HvnDirectory, DirectoryServer::Converter(L"hvn"));
    EXPECT_EQ(DirectoryServer::HvnDirectory, DirectoryServer::Converter(L""));
    EXPECT_EQ(DirectoryServer::HvnDirectory, DirectoryServer::Converter(L"ldap"));

    using namespace TelephonyConfigConstants;
    // "On" begins both "OnCalls" and "OnVideo" yet gives UnknownBehaviour, so a beginning is not
    // enough to select a value.
    ConverterCase<CTIWindowBehaviourEnum> const behaviours[] = {
        {L"oncalls", OnCalls},   {L"ONVIDEO", OnVideo},         {L"NotOnHold", NotOnHold}, {L"never", Never},
        {L"", UnknownBehaviour}, {L"Never ", UnknownBehaviour}, {L"On", UnknownBehaviour},
    };
    for (auto const& c : behaviours)
        EXPECT_EQ(c.expected, CTIWindowBehaviourConvert(c.text)) << testsupport::utf8(c.text);
}

TEST(ConfigConverters, ProductModeTextNamesPhoneModeOrDefault) {
    EXPECT_EQ(L"Phone_Mode", ProductMode::toWideString(ProductMode::PhoneMode));
    EXPECT_EQ(L"Default", ProductMode::toWideString(ProductMode::DefaultMode));
    // UnknownMode has no text of its own. It becomes "Default", which converts back to
    // DefaultMode, so the round trip below leaves this mode out.
    EXPECT_EQ(L"Default", ProductMode::toWideString(ProductMode::UnknownMode));
    EXPECT_EQ(L"Default", ProductMode::toWideString(static_cast<ProductMode::OrvaniProductMode>(3)));
    // Each text converts back to its mode.
    for (auto mode : {ProductMode::PhoneMode, ProductMode::DefaultMode})
        EXPECT_EQ(mode, ProductMode::Converter(ProductMode::toWideString(mode)));
}

TEST(ConfigConstants, TextsAreTheAgreedOnes) {
    // The comparison is by content and exact in case, unlike the converters: "Rivano" and "AUDIO"
    // must come back spelled just so.
    struct {
        std::wstring actual;
        const wchar_t* expected;
    } const texts[] = {
        {TRUEStr(), L"TRUE"},
        {FALSEStr(), L"FALSE"},
        {PresenceServer::RIVANO(), L"Rivano"},
        {PresenceServer::KSP(), L"KSP"},
        {MediaPreference::audio(), L"AUDIO"},
        {MediaPreference::previewVideo(), L"PREVIEWVIDEO"},
        {MediaPreference::video(), L"VIDEO"},
        {RVWUtils::getShowPhotosKey(), L"ShowContactPictures"},
        {RVWUtils::getPhotosCompactView(), L"compactView"},
        {RVWUtils::getPhotosFullView(), L"fullView"},
        {RVWUtils::getTrueValue(), L"TRUE"},
        {RVWUtils::getFalseValue(), L"FALSE"},
        {RVWUtils::getAccessiblePresenceKey(), L"AccessiblePresence"},
        {RVWUtils::getEnableAccessiblePresenceValue(), L"enable"},
        {RVWUtils::getDisableAccessiblePresenceValue(), L"disable"},
        {TFTP::DefaultXmlFileName(), L"orvani-config.xml"},
        {TFTP::GroupXmlFileKey(), L"TFTPGroupXmlFileName"},
        {DontLog::AD_Password_Key(), L"ConnectionPassword"},
        {DontLog::Hidden_Password(), L"*******"},
        {DirectoryServer::RIVANO(), L"Rivano"},
        {DirectoryServer::QRM(), L"Qrm"},
        {DirectoryServer::HVN(), L"Hvn"},
    };
    for (auto const& text : texts) EXPECT_EQ(text.expected, text.actual);
    // These two are narrow strings, so they cannot join the table of wide ones.
    EXPECT_EQ("orvani-config-user.xml", FileNames::OrvaniConfigUserXMLFileName());
    EXPECT_EQ("OrvaniConfigUserXml", ConfigStoreNames::OrvaniConfigUserXMLStoreName());

    // A copy comes back: changing it leaves the constant alone.
    std::wstring copy = TRUEStr();
    copy += L"X";
    EXPECT_EQ(L"TRUE", TRUEStr());
}

// This exercises a first use only if nothing earlier in the process has asked for these two texts,
// so it needs a process of its own.
TEST(ConfigConstants, FirstUseFromManyThreadsGivesOneText) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and the vector never
    // reallocates under them; no lock is needed.
    std::vector<std::wstring> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back(
            [&seen, i] { seen[i] = DontLog::AD_Password_Key() + RVWUtils::getPhotosFullView(); });
    // Joining comes before the results are read, and a thread still joinable when destroyed would
    // end the program.
    for (auto& thread : threads) thread.join();
    for (auto const& text : seen) EXPECT_EQ(L"ConnectionPasswordfullView", text);
}

TEST(ExcludedDeviceNames, PiecesBetweenSemicolonsKeepTheirBlanks) {
    using Pieces = std::vector<std::string>;
    // Three semicolons make four pieces, "a", "", "b" and "", and the empty ones are dropped.
    EXPECT_EQ((Pieces{"a", "b"}), ExcludeDMQDeviceNames::ConvertPrefixStringToVector(L"a;;b;"));
    EXPECT_EQ(Pieces{}, ExcludeDMQDeviceNames::ConvertPrefixStringToVector(L""));
    EXPECT_EQ(Pieces{}, ExcludeDMQDeviceNames::ConvertPrefixStringToVector(L";;;"));
    EXPECT_EQ((Pieces{" Jabra ", "Plantronics"}),
              ExcludeDMQDeviceNames::ConvertPrefixStringToVector(L" Jabra ;Plantronics"));
    // The result is UTF-8: U+00E9 becomes two bytes, and the lone surrogate, which has no UTF-8
    // form, becomes the replacement character U+FFFD.
    EXPECT_EQ((Pieces{"Caf\xC3\xA9", "\xEF\xBF\xBD"}),
              ExcludeDMQDeviceNames::ConvertPrefixStringToVector(L"Caf\u00E9;\xD800"));
    // 262,144 copies of four characters make 1,048,576 characters, and the closing semicolon adds
    // no extra piece.
    std::wstring many = testsupport::repeated(std::wstring(L"dev;"), 1 << 18);
    EXPECT_EQ(size_t{1} << 18, ExcludeDMQDeviceNames::ConvertPrefixStringToVector(many).size());
}

TEST(OneWindowFlag, StartsFalseAndKeepsTheLastValue) {
    // The flag outlives the test's own objects, so this check holds only while nothing in the
    // process has set it before.
    EXPECT_FALSE(UXModelConfig::GetIsOneWindow());
    UXModelConfig::SetIsOneWindow(true);
    EXPECT_TRUE(UXModelConfig::GetIsOneWindow());
    // Setting the same value again must leave it true; a setter that toggled would fail here.
    UXModelConfig::SetIsOneWindow(true);
    EXPECT_TRUE(UXModelConfig::GetIsOneWindow());
    UXModelConfig::SetIsOneWindow(false);
    EXPECT_FALSE(UXModelConfig::GetIsOneWindow());
}

}  // namespace
