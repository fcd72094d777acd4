// What the fuzz target reaches inside the legacy-store conversion: the decoding of an old file's
// bytes and the reading of its text into settings, without the file.
#pragma once

#include <cstddef>
#include <string>

#include "orvaniutils/legacylocalfilestoreconverter.h"

namespace orvaniutils {
namespace internal {

// Turns an old file's whole content into its text as UTF-8, by its byte-order mark; false
// when it cannot be read so (see the converter's header).
bool decodeLegacyText(std::string& content);

// Merges the settings of an old file's whole content into settings (a later line wins),
// dropping the first skippedFields fields after each key; fileName names the file in warnings.
void parseLines(std::string const& content, size_t skippedFields, const char* fileName,
                LegacyLocalFileStoreConverter::ConfigMap& settings);

}  // namespace internal
}  // namespace orvaniutils
