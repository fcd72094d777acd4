// The one-way migration of the older releases' local configuration store (two colon-separated
// key-value files) into the current XML store, all in the core-utility service's configuration
// folder:
//
//     "userData.properties"    old store, read first
//     "configData.properties"  old store, read second; its second field is dropped
//     "orvaniLocalConfig.xml"  the new store this writes; its presence means nothing to do
//     "orvaniLocalConfig.dat"  a store of the current kind; its presence means nothing to do
//
// The old files are never changed. Settings are merged in that order (a later line wins),
// ordered by the bytes of their keys and written as
//
//     <?xml version="1.0" encoding="utf-8"?>
//     <Orvani>
//      <userConfig name="key" value="value"/>
//     </Orvani>
//
// The store appears complete or not at all: it is written under a temporary name and moved into
// place only when every write reached the disk. Keys and values go in as read, byte for byte;
// what XML cannot carry (bytes that are not UTF-8, control characters other than tab and
// carriage return, U+FFFE and U+FFFF) goes in as U+FFFD, one per unit the system's UTF-8
// decoder rejects, so that the client can always parse the store. Keys that read alike once
// so cleaned are one setting: the later line wins (for settings handed to writeXmlFile, the
// later key). Lines of blanks are ignored. The value of "ConnectionPassword" never reaches a
// log.
//
// An old file is read by its byte-order mark: UTF-8 (the mark is dropped: it belongs to no
// line and counts toward no limit), UTF-16 little- or big-endian (as Notepad's "Unicode"
// saves it), or, without a mark, as the bytes stand. A file that cannot be read so (a UTF-32
// mark, UTF-16 with an odd number of bytes or a surrogate without its partner, or a NUL among
// the first two bytes of a file without a mark, which is UTF-16 that lost its mark) is
// refused like one that is too large.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API LegacyLocalFileStoreConverter {
public:
    // Key to value, ordered by plain byte comparison of the keys.
    using ConfigMap = std::map<std::string, std::string>;

    LegacyLocalFileStoreConverter() = delete;

    // Bounds on what is read, far above any store an older release wrote: a longer line (its
    // line end not counted, its UTF-8 bytes once decoded) is skipped with a warning; a larger old file is not
    // read at all, and nothing is migrated while it lies there (a warning says so).
    static constexpr size_t kLongestLine = 64 * 1024;
    static constexpr size_t kLargestLegacyFile = 4 * 1024 * 1024;

    // True exactly when this call wrote the new store; false when a store of the current kind
    // exists (nothing is then read or logged), when the old files hold no setting, when one is
    // larger than kLargestLegacyFile or is not text (see above), or when the store cannot be
    // written. Never throws: a
    // failure inside (memory running out) gives false and an error record.
    static bool convertLegacyLocalFileStore();

    // Debug records of the settings about to be written, "ConnectionPassword" masked.
    static void logConfigMap(ConfigMap const& settings);
    // Writes the settings as the XML store at path (UTF-8). False, with nothing left at path or
    // at its temporary name, when any write fails or when path exists by then.
    static bool writeXmlFile(ConfigMap const& settings, std::string const& path);
};

}  // namespace orvaniutils
