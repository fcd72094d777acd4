// MIME types and the open check. The type against a plain search of the MIME table (the
// library's is a binary search over its sorted keys); the open check against the rule of its
// contract read anew: a name is opened only if it reaches Windows whole, its last component
// has an extension and no ":", and no extension of the never-open lists ends it.
#include <string>
#include <string_view>

#include "fuzzsupport.h"
#include "mimetable.h"
#include "orvaniutils/mimeutils.h"

namespace {

using namespace orvaniutils;

std::string referenceType(std::string const& name) {
    size_t const dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return "text/plain";
    std::string const extension = fuzz::asciiLowered(name.substr(dot));
    for (auto const& entry : mimetable::kEntries)
        if (fuzz::asciiLowered<std::string>(entry.key) == extension) return entry.type;
    return "text/plain";
}

template <size_t Count>
bool endsWithOneOf(std::string const& name, const char* const (&suffixes)[Count]) {
    for (std::string_view suffix : suffixes)
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

bool referenceShouldOpen(std::string const& name) {
    if (name.find('\0') != std::string::npos) return false;
    std::string stripped = fuzz::asciiLowered(name);
    while (!stripped.empty() && (stripped.back() == '.' || stripped.back() == ' ')) stripped.pop_back();
    size_t const separator = stripped.find_last_of("\\/");
    std::string const last = separator == std::string::npos ? stripped : stripped.substr(separator + 1);
    if (last.find(':') != std::string::npos || last.find('.') == std::string::npos) return false;
    return !endsWithOneOf(stripped, mimetable::kNeverOpen) &&
           !endsWithOneOf(stripped, mimetable::kAlsoNeverOpen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string const name = fuzz::bytesOf(data, size);
    std::string const type = MimeUtils::getMimeType(name);
    FUZZ_CHECK(type == referenceType(name));
    FUZZ_CHECK(MimeUtils::isImage(name) == (type.compare(0, 5, "image") == 0));
    FUZZ_CHECK(MimeUtils::shouldOpen(name) == referenceShouldOpen(name));
    return 0;
}
