// Languages and locales: the built-in language table behind langIdToLocale, getLanguageFileName
// and getCloudFormatLocale, and the spell-checker's questions answered by Windows.
#include "orvaniutils/spellcheckutils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/fileutils.h"
#include "support/testsupport.h"

namespace {

using namespace orvaniutils;

struct TableCase {
    unsigned short langId;
    const wchar_t* locale;
    const wchar_t* fileSuffix;
    const wchar_t* cloudFormatLocale;
};

TEST(LanguageTable, AnswersEachLanguageFromItsRowOrItsDefaultRow) {
    TableCase const cases[] = {
        // Every English region says US; only the cloud locale tells them apart.
        {0x0409, L"en-US", L"_EN", L"en_US"},
        {0x0809, L"en-US", L"_EN", L"en_GB"},
        {0x0C09, L"en-US", L"_EN", L"en_AU"},
        {0x1009, L"en-US", L"_EN", L"en_CA"},
        {0x1409, L"en-US", L"_EN", L"en_US"},  // New Zealand has no row: the default row
        {0x0416, L"pt-BR", L"_PT-BR", L"_PT-BR"},
        {0x0816, L"pt-PT", L"_PT-PT", L"_PT-PT"},
        {0x0804, L"zh-CN", L"_ZH-CN", L"zh_CN"},
        {0x0404, L"zh-TW", L"_ZH-TW", L"zh_TW"},
        {0x0C04, L"zh-CN", L"_ZH-CN", L"zh_CN"},  // Hong Kong: no row
        {0x041A, L"hr-HR", L"_HR", L"hr_HR"},
        {0x081A, L"sr-CS", L"_SR", L"sr_CS"},
        {0x301A, L"sr-CS", L"_SR", L"sr_CS"},  // sub-language 12, the last row
        {0x101A, L"hr-HR", L"_HR", L"hr_HR"},  // sub-language 4 has no row: Croatian, the default
        {0x0405, L"cs-CZ", L"_CS", L"cz_CZ"},
        {0x0413, L"nl-NL", L"_NL", L"_NL"},
        {0x0415, L"pl-PL", L"_PL", L"_PL"},
        {0x0401, L"ar-SA", L"_AR", L"ar_AE"},
        {0x0C0A, L"es-ES", L"_ES", L"es_ES_T"},
        {0x080A, L"es-ES", L"_ES", L"es_ES_T"},
        {0x0414, L"nb-NO", L"_NB", L"nb_NO"},
        {0x0814, L"nb-NO", L"_NB", L"nn_NO"},
        {0x0014, L"nb-NO", L"_NB", L"nn_NO"},  // neutral Norwegian takes the default row
        {0x080C, L"fr-FR", L"_FR", L"fr_BR"},
        {0x0C0C, L"fr-FR", L"_FR", L"fr_FR"},
        {0x041D, L"sv-SE", L"_SV", L"sv_SE"},
        {0x041F, L"tr-TR", L"_TR", L"tr_TR"},
        {0x081F, L"tr-TR", L"_TR", L"tr_TR"},  // no default row, but alone in its list
        {0x0424, L"sl-SI", L"_SL", L"sl_SI"},
        {0x0411, L"ja-JP", L"_JP", L"ja_JP"},
        // Primary languages without rows: the fallback entry.
        {0x0422, L"en-US", L"_EN", L"en_US"},
        {0x0000, L"en-US", L"_EN", L"en_US"},
        {0xFFFF, L"en-US", L"_EN", L"en_US"},
        {0x03FF, L"en-US", L"_EN", L"en_US"},
    };
    for (TableCase const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.langId);
        EXPECT_EQ(c.locale, langIdToLocale(c.langId));
        EXPECT_EQ(std::wstring(L"Strings") + c.fileSuffix, getLanguageFileName(c.langId, L"Strings"));
        EXPECT_EQ(c.cloudFormatLocale, getCloudFormatLocale(c.langId));
    }
}

TEST(LanguageTable, FileNameTakesTheLowSixteenBitsAndAnyBaseName) {
    EXPECT_EQ(L"Strings_DE", getLanguageFileName(0x0407, L"Strings"));
    EXPECT_EQ(L"Strings_DE", getLanguageFileName(0x7FFF0407, L"Strings"));
    EXPECT_EQ(L"Strings_DE", getLanguageFileName(static_cast<int>(0xFFFF0407u), L"Strings"));
    EXPECT_EQ(L"_DE", getLanguageFileName(0x0407, L""));
    EXPECT_EQ(L"_DE", getLanguageFileName(0x0407, nullptr));
    std::wstring longName(testsupport::kMiB, L'x');
    EXPECT_EQ(longName + L"_JP", getLanguageFileName(0x0411, longName.c_str()));
}

TEST(LanguageTable, ConcurrentFirstLookupsAllSeeTheWholeTable) {
    // This program's first lookups: every thread starts at once and asks about the last row.
    std::vector<std::thread> threads;
    std::vector<std::wstring> answers(16);
    for (size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back(
            [&answers, i] { answers[i] = getCloudFormatLocale(0x301A) + langIdToLocale(0x0404); });
    for (std::thread& thread : threads) thread.join();
    for (std::wstring const& answer : answers) EXPECT_EQ(L"sr_CSzh-TW", answer);
}

TEST(SpellCheckLocale, LocaleNamesComeFromWindows) {
    EXPECT_EQ(L"en-US", SpellCheck::langIdToLocale(0x0409));
    EXPECT_EQ(L"en-GB", SpellCheck::langIdToLocale(0x0809));
    EXPECT_EQ(L"de-DE", SpellCheck::langIdToLocale(0x0407));
    EXPECT_EQ(L"sr-Latn-RS", SpellCheck::langIdToLocale(0x241A));
    // Windows names 0x081A sr-Latn-CS; Wine 8 has no locale for it and answers nothing.
    std::wstring serbianLatin = SpellCheck::langIdToLocale(0x081A);
    EXPECT_TRUE(serbianLatin == L"sr-Latn-CS" || serbianLatin.empty()) << testsupport::utf8(serbianLatin);
    EXPECT_EQ(L"", SpellCheck::langIdToLocale(0x0C00 | 0x3FF));  // no such language

    EXPECT_EQ(L"US", SpellCheck::langIdToSubLocaleSymbol(0x0409));
    EXPECT_EQ(L"BR", SpellCheck::langIdToSubLocaleSymbol(0x0416));
    EXPECT_EQ(L"", SpellCheck::langIdToSubLocaleSymbol(0x241A));  // three pieces
    EXPECT_EQ(L"", SpellCheck::langIdToSubLocaleSymbol(0x081A));
    EXPECT_EQ(L"", SpellCheck::langIdToSubLocaleSymbol(0x0C00 | 0x3FF));

    EXPECT_EQ(L"Deutsch", SpellCheck::langIdToNativeLanguageName(0x0407));
    EXPECT_EQ(L"", SpellCheck::langIdToNativeLanguageName(0x0C00 | 0x3FF));
}

TEST(SpellCheckLocale, LocaleNamesWindowsDoesNotKnowCountAsEnglish) {
    EXPECT_EQ(0x0409, SpellCheck::localeToLangId(L"en-US"));
    EXPECT_EQ(0x040C, SpellCheck::localeToLangId(L"fr-FR"));
    EXPECT_EQ(0x0416, SpellCheck::localeToLangId(L"pt-BR"));
    for (const wchar_t* unknown : {L"xx-YY", L"no such locale", L"en_US_T\x0301", L"\xD800"})
        EXPECT_EQ(9, SpellCheck::localeToLangId(unknown)) << testsupport::utf8(unknown);
    EXPECT_EQ(9, SpellCheck::localeToLangId(nullptr));
    std::wstring huge(testsupport::kMiB, L'a');
    EXPECT_EQ(9, SpellCheck::localeToLangId(huge.c_str()));
}

TEST(SpellCheckFallback, TheFirstNameOfTheSameLanguageStandsIn) {
    std::vector<std::wstring> english = {L"de_DE", L"en_AU", L"en_US"};
    EXPECT_EQ(1033, SpellCheck::getFallbackLanguage(0x1009, english));  // Canada
    EXPECT_EQ(2057, SpellCheck::getFallbackLanguage(0x0409, english));
    EXPECT_EQ(2057, SpellCheck::getFallbackLanguage(0x0C09, english));

    // Hyphenated and underscored names alike: Windows reads both.
    std::vector<std::wstring> french = {L"de-DE", L"fr-CA", L"fr-FR"};
    EXPECT_EQ(0x0C0C, SpellCheck::getFallbackLanguage(0x080C, french));
    EXPECT_EQ(0x0407, SpellCheck::getFallbackLanguage(0x0807, french));

    std::vector<std::wstring> none = {L"de-DE", L"fr-FR"};
    EXPECT_EQ(0, SpellCheck::getFallbackLanguage(0x0410, none));
    std::vector<std::wstring> empty;
    EXPECT_EQ(0, SpellCheck::getFallbackLanguage(0x0409, empty));
    EXPECT_EQ((std::vector<std::wstring>{L"de-DE", L"fr-CA", L"fr-FR"}), french);
}

TEST(SpellCheckFallback, UnknownNamesCountAsEnglish) {
    // An unknown name reads as LANGID 9, so it matches English and nothing else.
    std::vector<std::wstring> names = {L"custom", L""};
    EXPECT_EQ(2057, SpellCheck::getFallbackLanguage(0x0409, names));
    EXPECT_EQ(0, SpellCheck::getFallbackLanguage(0x0407, names));
}

TEST(SpellCheckReadingLayout, WindowsDecidesTheDirection) {
    EXPECT_TRUE(SpellCheck::isRtlLanguage(0x040D));  // Hebrew
    EXPECT_TRUE(SpellCheck::isRtlLanguage(0x0401));  // Arabic
    EXPECT_TRUE(SpellCheck::isRtlLanguage(0x0429));  // Persian, not in the language table
    EXPECT_FALSE(SpellCheck::isRtlLanguage(0x0409));
    EXPECT_FALSE(SpellCheck::isRtlLanguage(0x0411));
    EXPECT_FALSE(SpellCheck::isRtlLanguage(0x0C00 | 0x3FF));
    EXPECT_FALSE(SpellCheck::isRtlLanguage(0));
}

// The three dictionary folders: the shipped one beside the executable (the tests' folder, so the
// tests of this program take a lock on it) and the custom and user ones under the user's local
// folder, which each test points at a temporary folder of its own.
class Dictionaries : public testing::Test {
protected:
    void SetUp() override {
        // Without a trailing separator, as the folder functions of Windows take them.
        auto folder = [](std::string const& path) {
            return testsupport::utf16(path.substr(0, path.size() - 1));
        };
        shipped_ = folder(FileUtils::getSpellCheckDictionaryDirectory());
        custom_ = folder(FileUtils::getSpellCheckCustomDictionaryDirectory());
        user_ = folder(FileUtils::getSpellCheckUserDictionaryDirectory());
        ASSERT_EQ(0u, custom_.find(local_.path()));
        ASSERT_FALSE(testsupport::fileExists(shipped_)) << "a shipped dictionary folder left behind";
        ASSERT_TRUE(CreateDirectoryW(shipped_.c_str(), nullptr));
    }
    void TearDown() override { testsupport::removeTree(shipped_); }

    // Creates the file and the folders above it.
    static void place(std::wstring const& path) {
        for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos;
             slash = path.find(L'\\', slash + 1))
            CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
        testsupport::writeFile(path, "dictionary");
    }

    static std::vector<std::wstring> installed() {
        std::vector<std::wstring> names = {L"left over"};
        SpellCheck::getSpellCheckLanguages(names);
        return names;
    }

    testsupport::TempDir local_;
    testsupport::ScopedEnv localDir_{L"ORVANI_USER_LOCAL_DIR", (local_.path() + L"\\").c_str()};
    std::wstring shipped_, custom_, user_;
};

using Names = std::vector<std::wstring>;

TEST_F(Dictionaries, NamesFromAllThreeFoldersSortedAndMerged) {
    EXPECT_EQ(Names{}, installed());
    place(shipped_ + L"\\en_US.dic");
    place(shipped_ + L"\\en_US.aff");
    place(user_ + L"\\en_US.dic");
    EXPECT_EQ(Names{L"en_US"}, installed());

    place(shipped_ + L"\\dictionary.txt");
    place(custom_ + L"\\nested\\deeper\\fr_FR.dic");
    place(custom_ + L"\\de_DE.dic.bak");
    place(user_ + L"\\noextensiondic");
    place(user_ + L"\\Thesaurus.DIC");  // "dic" is looked for case-sensitively
    place(user_ + L"\\pt_BR.dic");
    CreateDirectoryW((user_ + L"\\folder.dic").c_str(), nullptr);
    EXPECT_EQ((Names{L"", L"de_DE.dic", L"dictionary", L"en_US", L"fr_FR", L"pt_BR"}), installed());
}

TEST_F(Dictionaries, DefaultLanguageIsTheUsersWhenItHasADictionary) {
    // Wine gives the prefix's user language; the answer follows from it and the folders.
    wchar_t buffer[85];
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, buffer, 85), 1);
    auto user = static_cast<unsigned short>(wcstoul(buffer, nullptr, 16));
    std::wstring userLocale = SpellCheck::langIdToLocale(user);
    ASSERT_FALSE(userLocale.empty());

    EXPECT_EQ(0, SpellCheck::getDefaultUserLanguage()) << "no dictionary at all";
    place(custom_ + L"\\zz-unknown.dic");  // an unknown name counts as English
    Names names = {L"zz-unknown"};
    EXPECT_EQ(SpellCheck::getFallbackLanguage(user, names), SpellCheck::getDefaultUserLanguage());
    place(user_ + L"\\" + userLocale + L".dic");
    EXPECT_EQ(user, SpellCheck::getDefaultUserLanguage());
}

TEST_F(Dictionaries, EnglishUsersFallBackToTheEnglishOfBritainOrTheUnitedStates) {
    wchar_t buffer[85];
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE, buffer, 85), 1);
    auto user = static_cast<unsigned short>(wcstoul(buffer, nullptr, 16));
    if ((user & 0x3FF) != 9) GTEST_SKIP() << "the user's language is not English here";
    place(shipped_ + L"\\en-ZA.dic");
    // Only a Canadian user gets the English of the United States, even when that is the user's own.
    EXPECT_EQ((user >> 10) == 4 ? 1033 : 2057, SpellCheck::getDefaultUserLanguage());
}

// The user's local folder is looked up once per process: this test sets it before any lookup.
TEST(DictionaryFolders, AUserFolderThatCannotBeFoundThrows) {
    testsupport::ScopedEnv tooLong(L"ORVANI_USER_LOCAL_DIR", std::wstring(300, L'x').c_str());
    std::vector<std::wstring> names = {L"kept"};
    EXPECT_THROW(SpellCheck::getSpellCheckLanguages(names), std::exception);
    EXPECT_EQ(Names{L"kept"}, names);
    EXPECT_THROW(SpellCheck::getDefaultUserLanguage(), std::exception);
}

}  // namespace
