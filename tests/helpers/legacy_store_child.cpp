// Runs the migration of the old configuration store in a process of its own, so that a test
// can see what the process writes on its standard streams.
//   legacy_store_child <log>   debug records of the migration go to the main log <log>;
//                              exits 0 when a store was written, 1 when not, 2 on wrong usage
// The configuration folder comes from the test (ORVANI_CONFIG_DIR).
#include <string>

#include "dmqlogger.h"
#include "orvaniutils/legacylocalfilestoreconverter.h"
#include "orvaniutils/textutils.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    if (DMQLogger_initialize(orvaniutils::toString(std::wstring(argv[1])).c_str()) != 0) return 2;
    DMQLogger_setDebugEnabled("orvaniutils.LegacyLocalFileStoreConverter", 1);
    bool converted = orvaniutils::LegacyLocalFileStoreConverter::convertLegacyLocalFileStore();
    DMQLogger_flush();
    return converted ? 0 : 1;
}
