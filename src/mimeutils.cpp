/*
 * Answers two questions about a file name: which MIME type it has and whether it may be opened.
 * Type lookups take the extension through a binary search of a table sorted without regard to
 * case, and fall back to plain text. The opening check ignores that table: it normalises the name
 * and refuses it on a listed suffix. Compile-time assertions guard the order and distinctness that
 * both depend on.
 */
#include "orvaniutils/mimeutils.h"

#include <algorithm>
#include <string_view>

#include "mimetable.h"
#include "orvaniutils/textutils.h"
#include "pathrules.h"
#include "win/systemtext.h"

namespace orvaniutils {

namespace {

const char kDefaultType[] = "text/plain";

constexpr char asciiLower(char unit) {
    return unit >= 'A' && unit <= 'Z' ? static_cast<char>(unit - 'A' + 'a') : unit;
}

// Orders texts as their ASCII lower-case forms would be ordered (bytes compared unsigned).
constexpr int compareIgnoringCase(std::string_view a, std::string_view b) {
    // "jpg" against "JPEG" is decided at index 2, where g sorts after e, giving 1; "ps" against
    // "PSD" agrees over the common length, so the shorter comes first, giving -1.
    size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        auto left = static_cast<unsigned char>(asciiLower(a[i]));
        auto right = static_cast<unsigned char>(asciiLower(b[i]));
        if (left != right) return left < right ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Comparing neighbours is enough, since the order is transitive. findType relies on both checks:
// it skips the first character of each key as the dot and searches by halves.
constexpr bool tableIsSortedAndDistinct() {
    for (size_t i = 0; i < mimetable::kEntryCount; ++i) {
        if (mimetable::kEntries[i].key[0] != '.') return false;
        if (i > 0 && compareIgnoringCase(mimetable::kEntries[i - 1].key, mimetable::kEntries[i].key) >= 0)
            return false;
    }
    return true;
}
static_assert(mimetable::kEntryCount == 566, "one entry per known extension");
static_assert(tableIsSortedAndDistinct(),
              "the MIME table must stay sorted, without two keys that differ only in case");

// The stored type of the name's extension, or null.
const char* findType(std::string_view fileName) {
    std::string_view extension = pathrules::extension(fileName);
    if (extension.empty()) return nullptr;
    std::string lowered(extension);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), asciiLower);
    auto begin = std::begin(mimetable::kEntries), end = std::end(mimetable::kEntries);
    auto found =
        std::lower_bound(begin, end, lowered, [](mimetable::Entry const& entry, std::string const& wanted) {
            return compareIgnoringCase(entry.key + 1, wanted) < 0;
        });
    // lower_bound yields the first key not below the wanted one, which may be a different
    // extension or the end.
    if (found == end || compareIgnoringCase(found->key + 1, lowered) != 0) return nullptr;
    return found->type;
}

using mimetable::kAlsoNeverOpen;
using mimetable::kNeverOpen;
static_assert(sizeof kNeverOpen / sizeof kNeverOpen[0] == 49, "the client's own list");

constexpr bool neverOpenListsAreDistinct() {
    constexpr size_t first = sizeof kNeverOpen / sizeof kNeverOpen[0];
    constexpr size_t second = sizeof kAlsoNeverOpen / sizeof kAlsoNeverOpen[0];
    auto at = [](size_t i) {
        // Both lists are indexed as one run: with 49 entries in the first, index 49 is the first
        // entry of the second.
        return std::string_view(i < first ? kNeverOpen[i] : kAlsoNeverOpen[i - first]);
    };
    for (size_t i = 0; i < first + second; ++i) {
        // An empty suffix would match every name, and so refuse every file.
        if (at(i).size() < 2 || at(i)[0] != '.') return false;
        for (size_t j = 0; j < i; ++j)
            if (at(i) == at(j)) return false;
    }
    return true;
}
static_assert(neverOpenListsAreDistinct(), "each extension is listed once, with its dot");

// The comparison is byte for byte, so suffixes must be lower case, like the name shouldOpen passes
// in.
template <size_t Count>
bool endsWithAny(std::string_view name, const char* const (&suffixes)[Count]) {
    for (std::string_view suffix : suffixes)
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

}  // namespace

namespace MimeUtils {

std::string getMimeType(std::string const& fileName) {
    const char* type = findType(fileName);
    return type ? type : kDefaultType;
}

bool isImage(std::string const& fileName) {
    const char* type = findType(fileName);
    return std::string_view(type ? type : kDefaultType).compare(0, 5, "image") == 0;
}

bool shouldOpen(std::string const& fileName) {
    // Windows would open the name only up to its NUL, whatever extension follows.
    if (!win::reachesWin32Whole(fileName)) return false;
    std::string name = toLowercase(fileName);
    // What Windows opens for "a.exe. " is a.exe.
    size_t kept = name.find_last_not_of(". ");
    name.resize(kept == std::string::npos ? 0 : kept + 1);
    // A view into name, which must not be changed from here on.
    std::string_view lastComponent = name;
    size_t separator = lastComponent.find_last_of("\\/");
    if (separator != std::string_view::npos) lastComponent.remove_prefix(separator + 1);
    // "a.txt:b.exe" is refused here, while the drive colon of "C:\dir\a.txt" lies before the last
    // separator and does no harm.
    if (lastComponent.find(':') != std::string_view::npos) return false;
    // Names without an extension are refused, including an empty one and one that ends in a
    // separator.
    if (lastComponent.find('.') == std::string_view::npos) return false;
    return !endsWithAny(name, kNeverOpen) && !endsWithAny(name, kAlsoNeverOpen);
}

}  // namespace MimeUtils

}  // namespace orvaniutils
