// What the fuzz target reaches inside the legacy-store conversion: the reading of an old file's
// bytes into settings, without the file.
#pragma once

#include <cstddef>
#include <string>

#include "orvaniutils/legacylocalfilestoreconverter.h"

namespace orvaniutils {
namespace legacystoredetail {

// Merges the settings of an old file's whole content into settings (a later line wins),
// dropping the first skippedFields fields after each key; fileName names the file in warnings.
void parseLines(std::string const& content, size_t skippedFields, const char* fileName,
                LegacyLocalFileStoreConverter::ConfigMap& settings);

}  // namespace legacystoredetail
}  // namespace orvaniutils
