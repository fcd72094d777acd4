/*
 * Registers the switches' error texts with OpenSSL once per process, under a library number
 * assigned at run time, and returns that number for raising errors.
 */
#include "switcherrors.h"

#include <mutex>

namespace zenlofips {

namespace {

// OpenSSL patches the library number into these entries and keeps pointing at them.
ERR_STRING_DATA reasonTexts[] = {
    {ERR_PACK(0, 0, kModuleConfigurationUnreadable), "FIPS module configuration unreadable"},
    {ERR_PACK(0, 0, kModuleNotActivated), "FIPS provider not activated"},
    {ERR_PACK(0, 0, kFipsModeRequired), "FIPS mode required"},
    {ERR_PACK(0, 0, kProviderNotParked), "provider stayed active"},
    {0, nullptr},
};
ERR_STRING_DATA libraryText[] = {{0, "Zenlo FIPS switch routines"}, {0, nullptr}};

}  // namespace

int errorLibrary() {
    static int library = 0;
    static std::once_flag registered;
    std::call_once(registered, [] {
        library = ERR_get_next_error_library();
        // OpenSSL takes an entry with error 0 as the end of a table, so the library's name would
        // be skipped unless its code were filled in before loading.
        libraryText[0].error = ERR_PACK(library, 0, 0);
        ERR_load_strings(library, libraryText);
        ERR_load_strings(library, reasonTexts);
    });
    return library;
}

}  // namespace zenlofips
