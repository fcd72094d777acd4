// Search and replace: replaceAll (its in-place, few-occurrence and many-occurrence paths) and
// escapeCharacter against a reference that builds the result afresh; the narrow forms against
// the wide rule on the texts' UTF-16 forms; and every escaping table applied in one pass
// against its rows applied one after the other, as the table states the rule.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "escapetables.h"
#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"
#include "replacements.h"

namespace {

using namespace orvaniutils;

template <auto const& Table>
void checkTable(std::string const& narrow, std::wstring const& wide) {
    FUZZ_CHECK(internal::replacedInOnePass<Table>(wide) == internal::replacedInOrder(wide, Table));
    FUZZ_CHECK(internal::replacedInOnePass<Table>(narrow) == internal::replacedInOrder(narrow, Table));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Short search texts, so that occurrences (and many of them) are common.
    std::string const search = input.ConsumeRandomLengthString(8);
    std::string const replacement = input.ConsumeRandomLengthString(24);
    std::string const text = input.ConsumeRemainingBytesAsString();

    std::wstring const wideSearch = fuzz::unitsOf(search);
    std::wstring const wideReplacement = fuzz::unitsOf(replacement);
    std::wstring const wideText = fuzz::unitsOf(text);
    std::wstring replacedWide = wideText;
    replaceAll(replacedWide, wideSearch, wideReplacement);
    FUZZ_CHECK(replacedWide == fuzz::replacedLeftToRight(wideText, wideSearch, wideReplacement));

    std::string replaced = text;
    replaceAll(replaced, search, replacement);
    FUZZ_CHECK(replaced == toString(fuzz::replacedLeftToRight(toWideString(text), toWideString(search),
                                                              toWideString(replacement))));

    if (!wideSearch.empty() && !wideReplacement.empty()) {
        std::wstring unitReplaced = wideText;
        replaceAll(unitReplaced, wideSearch[0], wideReplacement[0]);
        FUZZ_CHECK(unitReplaced == fuzz::replacedLeftToRight(wideText, wideSearch.substr(0, 1),
                                                             wideReplacement.substr(0, 1)));
    }
    FUZZ_CHECK(escapeCharacter(wideText, wideSearch, wideReplacement) ==
               fuzz::replacedLeftToRight(wideText, wideSearch, wideReplacement + wideSearch));
    FUZZ_CHECK(escapeCharacter(text, search, replacement) ==
               toString(fuzz::replacedLeftToRight(toWideString(text), toWideString(search),
                                                  toWideString(replacement + search))));

    checkTable<internal::kNodeEscapes>(text, wideText);
    checkTable<internal::kNodeUnescapes>(text, wideText);
    checkTable<internal::kXmlEscapes>(text, wideText);
    checkTable<internal::kUrlEscapes>(text, wideText);
    return 0;
}
