/*
 * Translates Windows language ids into the names the client uses and chooses a spell-check
 * language. Two sources answer side by side: the fixed table, loaded once into a map keyed by
 * primary language and searched by entryFor, gives file suffixes, cloud locales and the outer
 * langIdToLocale, while the functions in SpellCheck ask Windows. Choosing the user's language
 * starts from the Windows setting, lists the installed dictionaries by file name, and takes an
 * exact match before a related one.
 */
#include "orvaniutils/spellcheckutils.h"

#include <windows.h>

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "orvaniutils/fileutils.h"
#include "orvaniutils/textutils.h"

namespace orvaniutils {

namespace {

// ---- The language table ----

struct LanguageRow {
    const wchar_t* languageCode;
    const wchar_t* countryCode;
    unsigned short primaryLanguageId;
    // Together with primaryLanguageId this forms the LANGID: 22 and 2 stand for 0x0816, as (2 <<
    // 10) | 22.
    unsigned short subLanguageId;
    const wchar_t* fileSuffix;
    const wchar_t* cloudFormatLocale;
    // Marks the row that answers for regions of its primary language that have no row of their
    // own. At most one row per primary language sets it, since buildLocales puts each such row at
    // the front.
    bool isDefault;
};

// Language files and the cloud service are named after these rows, so they stay exactly as
// shipped, odd ones included: Czech's cloud locale is "cz_CZ", Arabic of Saudi Arabia formats as
// "ar_AE", every English region carries the country "US", the default Norwegian row (Nynorsk)
// formats as "nn_NO", Dutch, Polish and Portuguese use their file suffix as cloud locale,
// Belgian French formats as "fr_BR", Turkish has no default row, Spanish has only the modern
// sort, and Serbian names the country "CS" in every script.
constexpr LanguageRow kLanguageRows[] = {
    {L"ar", L"SA", 1, 1, L"_AR", L"ar_AE", true},       {L"cs", L"CZ", 5, 1, L"_CS", L"cz_CZ", true},
    {L"ca", L"ES", 3, 1, L"_CA", L"ca_ES", true},       {L"da", L"DK", 6, 1, L"_DA", L"da_DK", true},
    {L"de", L"DE", 7, 1, L"_DE", L"de_DE", true},       {L"el", L"GR", 8, 1, L"_EL", L"el_GR", true},
    {L"en", L"US", 9, 1, L"_EN", L"en_US", true},       {L"en", L"US", 9, 3, L"_EN", L"en_AU", false},
    {L"en", L"US", 9, 4, L"_EN", L"en_CA", false},      {L"en", L"US", 9, 2, L"_EN", L"en_GB", false},
    {L"es", L"ES", 10, 3, L"_ES", L"es_ES_T", true},    {L"fi", L"FI", 11, 1, L"_FI", L"fi_FI", true},
    {L"fr", L"FR", 12, 1, L"_FR", L"fr_FR", true},      {L"fr", L"FR", 12, 2, L"_FR", L"fr_BR", false},
    {L"he", L"IL", 13, 1, L"_HE", L"he_IL", true},      {L"hu", L"HU", 14, 1, L"_HU", L"hu_HU", true},
    {L"it", L"IT", 16, 1, L"_IT", L"it_IT", true},      {L"ja", L"JP", 17, 1, L"_JP", L"ja_JP", true},
    {L"ko", L"KR", 18, 1, L"_KO", L"ko_KR", true},      {L"nb", L"NO", 20, 2, L"_NB", L"nn_NO", true},
    {L"nb", L"NO", 20, 1, L"_NB", L"nb_NO", false},     {L"nl", L"NL", 19, 1, L"_NL", L"_NL", true},
    {L"pl", L"PL", 21, 1, L"_PL", L"_PL", true},        {L"pt", L"PT", 22, 2, L"_PT-PT", L"_PT-PT", true},
    {L"pt", L"BR", 22, 1, L"_PT-BR", L"_PT-BR", false}, {L"ru", L"RU", 25, 1, L"_RU", L"ru_RU", true},
    {L"sv", L"SE", 29, 5, L"_SV", L"sv_SE", true},      {L"sv", L"SE", 29, 2, L"_SV", L"sv_SE", false},
    {L"sv", L"SE", 29, 7, L"_SV", L"sv_SE", false},     {L"th", L"TH", 30, 1, L"_TH", L"th_TH", true},
    {L"tr", L"TR", 31, 1, L"_TR", L"tr_TR", false},     {L"zh", L"CN", 4, 2, L"_ZH-CN", L"zh_CN", true},
    {L"zh", L"TW", 4, 1, L"_ZH-TW", L"zh_TW", false},   {L"bg", L"BG", 2, 1, L"_BG", L"bg_BG", true},
    {L"ro", L"RO", 24, 1, L"_RO", L"ro_RO", true},      {L"sk", L"SK", 27, 1, L"_SK", L"sk_SK", true},
    {L"sl", L"SI", 36, 1, L"_SL", L"sl_SI", true},      {L"hr", L"HR", 26, 1, L"_HR", L"hr_HR", true},
    {L"sr", L"CS", 26, 2, L"_SR", L"sr_CS", false},     {L"sr", L"CS", 26, 6, L"_SR", L"sr_CS", false},
    {L"sr", L"CS", 26, 11, L"_SR", L"sr_CS", false},    {L"sr", L"CS", 26, 9, L"_SR", L"sr_CS", false},
    {L"sr", L"CS", 26, 3, L"_SR", L"sr_CS", false},     {L"sr", L"CS", 26, 7, L"_SR", L"sr_CS", false},
    {L"sr", L"CS", 26, 10, L"_SR", L"sr_CS", false},    {L"sr", L"CS", 26, 12, L"_SR", L"sr_CS", false},
};
static_assert(sizeof(kLanguageRows) / sizeof(kLanguageRows[0]) == 46, "the language table has 46 rows");

// For every LANGID whose primary language has no row.
constexpr LanguageRow kFallbackRow = {L"en", L"US", 9, 1, L"_EN", L"en_US", true};

struct LanguageEntry {
    explicit LanguageEntry(LanguageRow const& row)
        : languageCode(row.languageCode),
          countryCode(row.countryCode),
          fileSuffix(row.fileSuffix),
          cloudFormatLocale(row.cloudFormatLocale),
          subLanguageId(row.subLanguageId),
          primaryLanguageId(row.primaryLanguageId),
          isDefault(row.isDefault ? 1 : 0) {}

    std::wstring languageCode;
    std::wstring countryCode;
    std::wstring fileSuffix;
    std::wstring cloudFormatLocale;
    unsigned short subLanguageId;
    unsigned short primaryLanguageId;
    unsigned char isDefault;
    // Joins language and country in the outer langIdToLocale; the same for every entry, so the
    // table has no column for it.
    std::wstring separator = L"-";
};

// The rows of one primary language, its default row first.
class Regions {
public:
    virtual ~Regions() = default;
    std::list<std::unique_ptr<LanguageEntry>> entries;
};

class Locales {
public:
    virtual ~Locales() = default;
    std::map<unsigned short, std::unique_ptr<Regions>> regionsByPrimaryLanguage;
};

// What an unknown locale name stands for, and the language whose fallback depends on its region.
constexpr unsigned short kEnglish = LANG_ENGLISH;

// The low 10 bits of a LANGID: 0x0C09 gives 9, English.
unsigned short primaryLanguageOf(unsigned short langId) {
    return static_cast<unsigned short>(langId & 0x3FF);
}
// The 6 bits above the primary language: 0x0C09 gives 3, the Australian row of the table.
unsigned short subLanguageOf(unsigned short langId) { return static_cast<unsigned short>(langId >> 10); }

// Empty until the first lookup fills it, once; read-only afterwards.
Locales locales;
// Guards the filling of locales, so that threads making their first lookup together wait for one
// build and then read without a lock.
std::once_flag localesBuilt;

void buildLocales() {
    for (LanguageRow const& row : kLanguageRows) {
        // operator[] creates a null pointer for a primary language seen for the first time, hence
        // the check that follows.
        std::unique_ptr<Regions>& regions = locales.regionsByPrimaryLanguage[row.primaryLanguageId];
        if (!regions) regions = std::make_unique<Regions>();
        auto entry = std::make_unique<LanguageEntry>(row);
        // A default row goes to the front wherever it stands in the table, because entryFor falls
        // back to the front entry; the others keep their table order.
        if (entry->isDefault == 1)
            regions->entries.push_front(std::move(entry));
        else
            regions->entries.push_back(std::move(entry));
    }
}

// Looks for the exact region, then the front entry of the primary language, then English. 0x0809
// finds the en_GB row; 0x1409 (primary 9, sub 5) has no row and gets en_US. The reference stays
// valid because neither the map nor the fallback changes after it is built.
LanguageEntry const& entryFor(unsigned short langId) {
    static const LanguageEntry fallback(kFallbackRow);
    std::call_once(localesBuilt, buildLocales);
    auto found = locales.regionsByPrimaryLanguage.find(primaryLanguageOf(langId));
    if (found == locales.regionsByPrimaryLanguage.end() || found->second->entries.empty()) return fallback;
    auto const& entries = found->second->entries;
    for (auto const& entry : entries)
        if (entry->subLanguageId == subLanguageOf(langId)) return *entry;
    // The default row, or the first one listed where there is none: Turkish has a single,
    // non-default row. Croatian and Serbian share primary language 26, so an unlisted region there
    // gets the Croatian row.
    return *entries.front();
}

// ---- Windows locale queries ----

// The buffer size the client has always asked with; LOCALE_NAME_MAX_LENGTH.
constexpr int kLocaleBufferLength = 85;

// The text a locale function wrote into a buffer of kLocaleBufferLength units, given the
// count it returned (the terminator included; 0 on failure).
std::wstring bufferText(wchar_t const* buffer, int written) {
    // A count of 1 is the terminator alone and gives an empty text, just like a failure; "en-US"
    // comes back as 6 and keeps 5 characters.
    return written > 1 ? std::wstring(buffer, static_cast<size_t>(written - 1)) : std::wstring();
}

std::wstring localeInfo(LCID locale, LCTYPE type) {
    wchar_t buffer[kLocaleBufferLength] = {};
    return bufferText(buffer, GetLocaleInfoW(locale, type, buffer, kLocaleBufferLength));
}

}  // namespace

// Answers from the table, so 0x0809 gives "en-US", where the function of the same name in
// SpellCheck asks Windows and gives "en-GB".
std::wstring langIdToLocale(unsigned short langId) {
    LanguageEntry const& entry = entryFor(langId);
    return entry.languageCode + entry.separator + entry.countryCode;
}

// Only the low 16 bits of langId count, and a null baseName leaves the suffix alone. For 0x0407
// the suffix is "_DE".
std::wstring getLanguageFileName(int langId, wchar_t const* baseName) {
    std::wstring name = baseName ? baseName : L"";
    return name + entryFor(static_cast<unsigned short>(langId & 0xFFFF)).fileSuffix;
}

std::wstring getCloudFormatLocale(unsigned short langId) { return entryFor(langId).cloudFormatLocale; }

namespace SpellCheck {

// A null or invalid name gives the bare primary language 9, without a region. It therefore never
// equals a full id such as 0x0409, yet still counts as English in getFallbackLanguage.
unsigned short localeToLangId(wchar_t const* localeName) {
    if (!localeName || !IsValidLocaleName(localeName)) return kEnglish;
    return static_cast<unsigned short>(LocaleNameToLCID(localeName, 0) & 0xFFFF);
}

// Inside this namespace it hides the outer langIdToLocale, so the unqualified calls below get the
// Windows name, not the table's. Empty when Windows has no name for the id.
std::wstring langIdToLocale(unsigned short langId) {
    wchar_t buffer[kLocaleBufferLength] = {};
    return bufferText(buffer,
                      LCIDToLocaleName(MAKELCID(langId, SORT_DEFAULT), buffer, kLocaleBufferLength, 0));
}

std::wstring langIdToSubLocaleSymbol(unsigned short langId) {
    std::vector<std::wstring> pieces;
    split(langIdToLocale(langId), pieces, L"-");
    // Only a plain language-region name has a symbol: "pt-BR" gives "BR", while a name with a
    // script, such as "sr-Latn-RS", has three pieces and gives an empty text.
    return pieces.size() == 2 ? pieces[1] : std::wstring();
}

std::wstring langIdToNativeLanguageName(unsigned short langId) {
    return localeInfo(MAKELCID(langId, SORT_DEFAULT), LOCALE_SNATIVELANGNAME);
}

// Finds a substitute of the same primary language when the exact dictionary is missing; 0 when no
// name shares it. The first match wins, so the order of dictionaryNames decides: for 0x0C07 with
// "de-CH" ahead of "de-DE", the result is 0x0807.
unsigned short getFallbackLanguage(unsigned short langId, std::vector<std::wstring>& dictionaryNames) {
    constexpr unsigned short kEnglishUnitedStates = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    constexpr unsigned short kEnglishBritain = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);
    constexpr unsigned short kCanada = SUBLANG_ENGLISH_CAN;
    for (std::wstring const& name : dictionaryNames) {
        unsigned short nameLangId = localeToLangId(name.c_str());
        if (primaryLanguageOf(nameLangId) != primaryLanguageOf(langId)) continue;
        if (primaryLanguageOf(langId) != kEnglish) return nameLangId;
        // For English the matching name only shows that some English dictionary exists; the region
        // asked for picks the result. Canada (0x1009) gets 0x0409, every other region 0x0809.
        return subLanguageOf(langId) == kCanada ? kEnglishUnitedStates : kEnglishBritain;
    }
    return 0;
}

void getSpellCheckLanguages(std::vector<std::wstring>& dictionaryNames) {
    std::vector<std::wstring> paths;
    for (auto folder :
         {FileUtils::getSpellCheckDictionaryDirectory, FileUtils::getSpellCheckCustomDictionaryDirectory,
          FileUtils::getSpellCheckUserDictionaryDirectory})
        FileUtils::getFilesFromDirectory(toWideString(folder()) + L"*", L"dic", paths);
    // The set drops a name found in more than one folder and sorts the rest, which fixes the order
    // getFallbackLanguage sees.
    std::set<std::wstring> names;
    for (std::wstring const& path : paths) {
        std::wstring fileName = FileUtils::getFileName(path);
        size_t lastDot = fileName.rfind(L'.');
        // Cuts at the last dot only, so "de-DE.dic" becomes the locale name "de-DE".
        names.insert(lastDot == std::wstring::npos ? std::wstring() : fileName.substr(0, lastDot));
    }
    dictionaryNames.assign(names.begin(), names.end());
}

bool isRtlLanguage(unsigned short langId) {
    std::wstring name = langIdToLocale(langId);
    // An empty name would ask about the invariant locale, which says nothing of this language.
    if (name.empty()) return false;
    wchar_t buffer[kLocaleBufferLength] = {};
    std::wstring layout =
        bufferText(buffer, GetLocaleInfoEx(name.c_str(), LOCALE_IREADINGLAYOUT, buffer, kLocaleBufferLength));
    // Windows writes the layout as a digit in text; 1 is right to left, and the other values,
    // vertical layouts included, count as not right to left.
    return !layout.empty() && toUnsignedLong(layout) == 1;
}

// Returns 0 when the user's setting can't be read or no dictionary shares its primary language.
unsigned short getDefaultUserLanguage() {
    std::wstring language = localeInfo(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE);
    if (language.empty()) return 0;
    // The setting is text in hexadecimal: "0409" becomes 1033, the LANGID of US English.
    auto userLangId = static_cast<unsigned short>(hexStringToDecimal(toString(language)) & 0xFFFF);
    std::vector<std::wstring> dictionaryNames;
    getSpellCheckLanguages(dictionaryNames);
    // The whole list is searched for the exact id first, since the fallback would settle for the
    // first related region.
    for (std::wstring const& name : dictionaryNames)
        if (localeToLangId(name.c_str()) == userLangId) return userLangId;
    return getFallbackLanguage(userLangId, dictionaryNames);
}

}  // namespace SpellCheck

}  // namespace orvaniutils
