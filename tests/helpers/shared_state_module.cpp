// A module of its own that changes and reads the state of OpenSSL and libxml2 through the
// DLLs it imports, so that a test program can show that both modules see one state.
#include <libxml/parser.h>
#include <openssl/provider.h>

extern "C" {

__declspec(dllexport) int sharedStateLoadProvider(const char* searchPath, const char* name) {
    if (!OSSL_PROVIDER_set_default_search_path(nullptr, searchPath)) return 0;
    // The provider stays loaded for the life of the process: the test looks at it afterwards.
    return OSSL_PROVIDER_load(nullptr, name) != nullptr;
}

__declspec(dllexport) int sharedStateProviderAvailable(const char* name) {
    return OSSL_PROVIDER_available(nullptr, name);
}

// Sets libxml2's process-wide default for keeping blank text nodes; returns the old one.
__declspec(dllexport) int sharedStateKeepBlanks(int keep) { return xmlKeepBlanksDefault(keep); }
}
