// MIME lookups: the library's sorted constant table against a std::map built from the same
// pairs, over a mix of known and unknown names.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "mimetable.h"
#include "orvaniutils/mimeutils.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> names() {
    std::vector<std::string> all;
    // Between them these cover an upper-case extension, a path with backslashes and a name with
    // two dots, where only the last one counts.
    const char* known[] = {"photo.JPG",       "C:\\Users\\me\\Downloads\\report.pdf",
                           "song.mp3",        "archive.tar.gz",
                           "project.vcxproj", "notes.txt",
                           "x.AAC",           "data.json"};
    // These fail in different ways: no dot at all, a dot only in the directory, a dot at the very
    // end, and extensions meant to be absent from the table.
    const char* unknown[] = {"README", "picture.webp", "C:\\dir.old\\file", "name.", "x.unknownext"};
    for (int i = 0; i < 8; ++i) all.push_back(known[i]);
    for (int i = 0; i < 5; ++i) all.push_back(unknown[i]);
    return all;
}

// Changes only ASCII letters, whatever the locale; other bytes pass through untouched.
std::string lower(std::string text) {
    for (char& unit : text)
        if (unit >= 'A' && unit <= 'Z') unit = static_cast<char>(unit - 'A' + 'a');
    return text;
}

// The plain way: the whole name lowered, the extension cut out, one map search.
std::string mapLookup(std::map<std::string, std::string> const& map, std::string const& name) {
    std::string lowered = lower(name);
    size_t dot = lowered.rfind('.');
    // "name." has its dot at 4 and size 5, so it stops here; "C:\dir.old\file" goes on and
    // searches for ".old\file", which matches no plain extension.
    if (dot == std::string::npos || dot + 1 == lowered.size()) return "text/plain";
    auto found = map.find(lowered.substr(dot));
    return found == map.end() ? std::string("text/plain") : found->second;
}

// The lookup is a template parameter, so no std::function call is added to such short timings. Its
// results are summed and printed, which keeps the compiler from dropping the calls.
template <class Lookup>
void measure(const char* label, std::vector<std::string> const& all, Lookup lookup) {
    const int rounds = 200000;
    size_t sink = 0;
    auto start = Clock::now();
    for (int round = 0; round < rounds; ++round)
        for (auto const& name : all) sink += lookup(name);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // With 13 names this is 2,600,000 lookups.
    double lookups = static_cast<double>(rounds) * static_cast<double>(all.size());
    std::printf("%-36s %12.0f lookups/s  (checksum %zu)\n", label, lookups / seconds, sink);
}

}  // namespace

int main() {
    std::map<std::string, std::string> map;
    // Keys are lowered because mapLookup searches with a lowered extension, dot included. emplace
    // keeps the first of any duplicate keys.
    for (auto const& entry : orvaniutils::mimetable::kEntries) map.emplace(lower(entry.key), entry.type);
    std::vector<std::string> all = names();
    std::printf("MIME lookups over %zu names (8 known, 5 unknown)\n", all.size());
    measure("MimeUtils::getMimeType", all,
            [](std::string const& name) { return orvaniutils::MimeUtils::getMimeType(name).size(); });
    measure("MimeUtils::isImage", all, [](std::string const& name) {
        return static_cast<size_t>(orvaniutils::MimeUtils::isImage(name));
    });
    measure("std::map<std::string, std::string>", all,
            [&map](std::string const& name) { return mapLookup(map, name).size(); });
    return 0;
}
