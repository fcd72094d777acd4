/*
 * Loads a properties file into a map once, in the constructor, and answers lookups from that map
 * alone. A file that cannot be opened yields no lines, so the map stays empty and lookups return
 * false.
 */
#include <fstream>
#include <map>

#include "NLXCoreUtils.h"

namespace NLXCoreUtils {

struct PropertyFileUtil::Entries {
    std::map<std::string, std::string> values;
};

PropertyFileUtil::PropertyFileUtil(std::string path) : entries_(new Entries) {
    std::ifstream in;
    FstreamUtils::open(in, path, FstreamUtils::Read | FstreamUtils::Binary);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        std::string content = trimleft(line);
        if (content.empty() || content[0] == '#' || content[0] == '!') continue;
        // The first '=' splits the line, so "a=b=c" stores "b=c" under "a".
        size_t equals = content.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trim(content.substr(0, equals));
        if (key.empty()) continue;
        entries_->values[key] = trim(content.substr(equals + 1));
    }
}

PropertyFileUtil::~PropertyFileUtil() { delete entries_; }

bool PropertyFileUtil::getValue(std::string const& key, std::string& value) {
    auto it = entries_->values.find(key);
    // The caller's value stays untouched, so a default set beforehand survives.
    if (it == entries_->values.end()) return false;
    value = it->second;
    return true;
}

}  // namespace NLXCoreUtils
