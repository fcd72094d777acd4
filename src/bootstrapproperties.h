// One key of the bootstrap properties file, read afresh through the core-utility service, so
// that a changed file is seen at the next read. A key that is missing and a key with an empty
// value are alike: both give an empty text.
#pragma once

#include <string>

#include "NLXCoreUtils.h"

namespace orvaniutils {

inline std::string readBootstrapProperty(std::string const& key) {
    NLXCoreUtils::PropertyFileUtil properties(NLXCoreUtils::FileUtils::getBootstrapFilePath());
    std::string value;
    if (!properties.getValue(key, value)) return std::string();
    return value;
}

}  // namespace orvaniutils
