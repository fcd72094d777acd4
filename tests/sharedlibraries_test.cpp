// OpenSSL, libxml2 and libcurl are DLLs that every module of the process shares: a provider
// loaded through one module is available through another, a libxml2 default set in one is
// read in the other, and the modules import the DLLs rather than carry copies.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

using orvaniutils::win::UniqueModule;

std::string programFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // Cutting at the last backslash turns C:\tests\all.exe into C:\tests, without a trailing
    // separator, so callers add their own.
    return folder.substr(0, folder.find_last_of('\\'));
}

std::string modulesFolder() { return programFolder() + "\\ossl-modules"; }

class OtherModule {
public:
    OtherModule() : module_(LoadLibraryW(L"shared_state_module.dll")) {}
    bool loaded() const { return module_.isValid(); }
    template <class Function>
    Function* function(const char* name) const {
        // GetProcAddress returns null for a name that is not exported, so callers check the result
        // first. Nothing checks the signature: Function must match the export, and the pointer is
        // good only while the DLL stays loaded.
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)));
    }

private:
    UniqueModule module_;
};

TEST(SharedLibraries, AProviderLoadedThroughAnotherModuleIsAvailableHere) {
    OtherModule other;
    ASSERT_TRUE(other.loaded()) << GetLastError();
    auto* load = other.function<int(const char*, const char*)>("sharedStateLoadProvider");
    auto* available = other.function<int(const char*)>("sharedStateProviderAvailable");
    ASSERT_NE(nullptr, load);
    ASSERT_NE(nullptr, available);

    // A null library context means libcrypto's default one. The provider must be absent at first,
    // or finding it later would prove nothing about the other module's load.
    ASSERT_FALSE(OSSL_PROVIDER_available(nullptr, "legacy")) << "the legacy provider is loaded at start";
    ASSERT_EQ(1, load(modulesFolder().c_str(), "legacy"));
    EXPECT_TRUE(OSSL_PROVIDER_available(nullptr, "legacy"));
    // An algorithm only the legacy provider has is fetched here, in this module.
    EVP_MD* md4 = EVP_MD_fetch(nullptr, "MD4", "provider=legacy");
    EXPECT_NE(nullptr, md4);
    EVP_MD_free(md4);

    // And the other way round.
    EXPECT_EQ(0, available("null"));
    // The null provider is built into libcrypto and offers no algorithms, so it needs no folder.
    // Unloading it must be seen by the other module too.
    OSSL_PROVIDER* null = OSSL_PROVIDER_load(nullptr, "null");
    ASSERT_NE(nullptr, null);
    EXPECT_EQ(1, available("null"));
    OSSL_PROVIDER_unload(null);
    EXPECT_EQ(0, available("null"));
}

TEST(SharedLibraries, ALibxml2DefaultSetInAnotherModuleIsSeenHere) {
    OtherModule other;
    ASSERT_TRUE(other.loaded()) << GetLastError();
    auto* keepBlanks = other.function<int(int)>("sharedStateKeepBlanks");
    ASSERT_NE(nullptr, keepBlanks);
    // xmlKeepBlanksDefault sets a new value and returns the old one. Here it becomes 1, the other
    // module sets 0, and the next call returns that 0 while setting 1 again; with two copies of
    // libxml2 it would return 1. The last call puts the original value back.
    int const original = xmlKeepBlanksDefault(1);
    keepBlanks(0);
    EXPECT_EQ(0, xmlKeepBlanksDefault(1)) << "this module has a libxml2 of its own";
    EXPECT_EQ(1, keepBlanks(original));
}

TEST(SharedLibraries, TheFipsProviderBesideTheModulesLoadsWithItsConfiguration) {
    testsupport::TempDir dir;
    std::string const moduleConfiguration =
        testsupport::readFile(testsupport::utf16(modulesFolder()) + L"\\fipsmodule.cnf");
    ASSERT_FALSE(moduleConfiguration.empty()) << "no fipsmodule.cnf beside fips.dll";
    std::wstring const configuration = dir.file(L"fips.cnf");
    // The appended text has to supply the fips_sect section that the provider list names.
    testsupport::writeFile(
        configuration,
        "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
        "[provider_sect]\nfips = fips_sect\nbase = base_sect\n[base_sect]\nactivate = 1\n" +
            moduleConfiguration);
    // A context of its own keeps the FIPS-only default away from the other tests in this process.
    // The search path must be set before the configuration is loaded, since loading it activates
    // the provider and looks for its DLL.
    OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
    ASSERT_NE(nullptr, context);
    ASSERT_EQ(1, OSSL_PROVIDER_set_default_search_path(context, modulesFolder().c_str()));
    ASSERT_EQ(1, OSSL_LIB_CTX_load_config(context, testsupport::utf8(configuration).c_str()));
    EXPECT_TRUE(OSSL_PROVIDER_available(context, "fips"));
    ASSERT_EQ(1, EVP_default_properties_enable_fips(context, 1));
    EVP_MD* md5 = EVP_MD_fetch(context, "MD5", nullptr);
    EXPECT_EQ(nullptr, md5) << "MD5 is no FIPS algorithm";
    EVP_MD_free(md5);
    // The counterpart to MD5: a successful fetch shows that the context can supply approved
    // algorithms, so the null for MD5 is a real refusal.
    EVP_MD* sha256 = EVP_MD_fetch(context, "SHA2-256", nullptr);
    EXPECT_NE(nullptr, sha256);
    EVP_MD_free(sha256);
    OSSL_LIB_CTX_free(context);
}

// The names of the DLLs a module imports, from its import directory.
std::vector<std::string> importsOf(HMODULE module) {
    // A module handle is the address at which the image is mapped, so the image's relative
    // addresses are added to it.
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    IMAGE_DATA_DIRECTORY const& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    if (directory.VirtualAddress == 0) return names;
    // The descriptor array has no count; it ends with an entry of zeros.
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name; ++entry) {
        std::string name(reinterpret_cast<const char*>(base + entry->Name));
        // Lower case, as Windows ignores case in DLL names but imports() compares exactly.
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        names.push_back(name);
    }
    return names;
}

bool imports(std::vector<std::string> const& names, std::string const& dll) {
    for (std::string const& name : names)
        if (name == dll) return true;
    return false;
}

TEST(SharedLibraries, ModulesImportTheLibrariesInsteadOfCarryingThem) {
    EXPECT_TRUE(imports(importsOf(GetModuleHandleW(nullptr)), "libcrypto-3.dll"));
    OtherModule other;
    ASSERT_TRUE(other.loaded());
    // GetModuleHandleW takes no reference, so this handle is valid only while the DLL stays loaded
    // through other.
    HMODULE otherModule = GetModuleHandleW(L"shared_state_module.dll");
    ASSERT_NE(nullptr, otherModule);
    std::vector<std::string> const otherImports = importsOf(otherModule);
    EXPECT_TRUE(imports(otherImports, "libcrypto-3.dll"));
    EXPECT_TRUE(imports(otherImports, "libxml2-2.dll"));
    // libcurl reaches OpenSSL through the same DLLs.
    UniqueModule curl(LoadLibraryW(L"libcurl-4.dll"));
    ASSERT_TRUE(curl.isValid());
    std::vector<std::string> const curlImports = importsOf(curl.get());
    EXPECT_TRUE(imports(curlImports, "libssl-3.dll"));
    EXPECT_TRUE(imports(curlImports, "libcrypto-3.dll"));
}

}  // namespace
