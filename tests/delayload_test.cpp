// The Windows libraries that only some functions need are loaded by the first such call, not
// with the library. Every test runs in a fresh process, so "not loaded yet" means loading the
// library did not load it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/orvaniutils.h"
#include "support/systemsupport.h"
#include "support/testsupport.h"
#include "win/delayload.h"
#include "win/modulepath.h"
#include "win/scopedhandle.h"

namespace {

bool isLoaded(wchar_t const* dll) { return GetModuleHandleW(dll) != nullptr; }

TEST(DelayLoad, LoadingTheLibraryLoadsNoneOfTheUrlAndNetworkLibraries) {
    // The library is linked, so it is loaded with this program.
    ASSERT_TRUE(isLoaded(L"OrvaniUtils.dll"));
    // Not version.dll: Wine's own start-up loads it into every process.
    for (wchar_t const* dll : {L"urlmon.dll", L"wininet.dll", L"ws2_32.dll", L"iphlpapi.dll"})
        EXPECT_FALSE(isLoaded(dll)) << testing::PrintToString(std::wstring(dll));
}

TEST(DelayLoad, TheFirstCallLoadsTheLibraryItNeedsAndLaterCallsWork) {
    ASSERT_FALSE(isLoaded(L"urlmon.dll"));
    EXPECT_TRUE(orvaniutils::URLUtils::ValidURL(L"http://127.0.0.1/a"));
    EXPECT_TRUE(isLoaded(L"urlmon.dll"));
    // Another function of the same library, found in the library the first call loaded.
    std::wstring canonical;
    EXPECT_TRUE(orvaniutils::URLUtils::CanonizeUrl(L"http://127.0.0.1/a/../b", &canonical));
    EXPECT_EQ(L"http://127.0.0.1/b", canonical);
}

TEST(DelayLoad, ASystemLibraryComesFromTheSystemFolder) {
    ASSERT_TRUE(orvaniutils::URLUtils::ValidURL(L"http://127.0.0.1/"));
    HMODULE const urlmon = GetModuleHandleW(L"urlmon.dll");
    ASSERT_NE(nullptr, urlmon);
    std::wstring const loaded = orvaniutils::win::modulePath(urlmon);
    ASSERT_FALSE(loaded.empty());
    wchar_t system[MAX_PATH] = {};
    UINT const length = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_NE(0u, length);
    EXPECT_EQ(0, _wcsnicmp(loaded.c_str(), system, length)) << testing::PrintToString(loaded);
}

// What the client ships beside its executable, less the C++ runtime, which the program playing
// the client has loaded already (from its own folder; the loader takes it by name).
const wchar_t* const kShippedLibraries[] = {
    L"OrvaniUtils.dll",    L"dmqlogger.dll",   L"NLXCoreUtils.dll", L"YRDDll.dll",
    L"HttpDownloader.dll", L"rozovidivid.dll", L"ZenloFips.dll",    L"PluginRuntime.dll",
    L"libcrypto-3.dll",    L"libssl-3.dll",    L"libcurl-4.dll",    L"libxml2-2.dll",
};
const wchar_t* const kOpenSslModules[] = {L"fips.dll", L"fipsmodule.cnf", L"legacy.dll"};

std::wstring inQuotes(std::wstring const& text) { return L"\"" + text + L"\""; }

// The client installed in a folder past the old 260-character limit, in and out of FIPS mode: the
// library finds every DLL it loads on first use there, and the start-up succeeds.
TEST(DelayLoad, TheLibrariesLoadFromAnInstallationFolderOfAnyLength) {
    // The FIPS switch hands OpenSSL the module folder by its short path; under Wine, the short
    // name of a long temporary folder's name may be another test's folder too.
    testsupport::TempDir dir(testsupport::TempDir::Name::EightDotThree);
    std::wstring folder = dir.path();
    wchar_t shortForm[MAX_PATH] = {};
    DWORD const shortLength = GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH);
    std::wstring const rootName = folder.substr(folder.rfind(L'\\'));
    ASSERT_TRUE(shortLength > rootName.size() && shortLength < MAX_PATH);
    ASSERT_EQ(0, _wcsicmp(rootName.c_str(), shortForm + shortLength - rootName.size()))
        << testsupport::utf8(shortForm);
    while (folder.size() < 320) {
        folder += L"\\installation folder of the client";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\ossl-modules").c_str(), nullptr));
    for (const wchar_t* name : kShippedLibraries)
        ASSERT_TRUE(
            CopyFileW(testsupport::besideThisProgram(name).c_str(), (folder + L"\\" + name).c_str(), TRUE))
            << testsupport::utf8(name);
    for (const wchar_t* name : kOpenSslModules)
        ASSERT_TRUE(CopyFileW(testsupport::besideThisProgram(std::wstring(L"ossl-modules\\") + name).c_str(),
                              (folder + L"\\ossl-modules\\" + name).c_str(), TRUE))
            << testsupport::utf8(name);

    for (const char* fipsMode : {"false", "true"}) {
        SCOPED_TRACE(fipsMode);
        std::wstring const bootstrap = dir.file(L"bootstrap.properties");
        testsupport::writeFile(bootstrap, std::string("FIPS_MODE=") + fipsMode + "\nCC_MODE=false\n");
        testsupport::ScopedEnv bootstrapFile(L"ORVANI_BOOTSTRAP_FILE", bootstrap.c_str());
        std::wstring const result = dir.file(L"result.txt");
        DeleteFileW(result.c_str());
        EXPECT_EQ(0u, testsupport::runChild(
                          inQuotes(testsupport::besideThisProgram(L"installation_folder_child.exe")) + L" " +
                              inQuotes(folder) + L" " + inQuotes(result),
                          60000));
        EXPECT_EQ(
            "started 1\nlibcrypto-3.dll 1\nlibssl-3.dll 1\nlibcurl-4.dll 1\nlibxml2-2.dll 1\nZenloFips.dll "
            "1\n"
            "rozovidivid.dll 1\n",
            testsupport::readFile(result));
    }
}

}  // namespace

namespace {

using orvaniutils::win::SystemFunction;

TEST(SystemFunction, FindsAFunctionOfASystemLibrary) {
    SystemFunction<decltype(::GetTickCount)> tickCount{L"kernel32.dll", "GetTickCount"};
    auto* const found = tickCount.get();
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount")),
              reinterpret_cast<void*>(found));
    EXPECT_EQ(found, tickCount.get());
}

TEST(SystemFunction, AMissingLibraryOrFunctionGivesNullAndTheLoadersError) {
    SystemFunction<decltype(::GetTickCount)> noLibrary{L"orvani-no-such-library.dll", "GetTickCount"};
    SystemFunction<decltype(::GetTickCount)> noFunction{L"kernel32.dll", "OrvaniNoSuchFunction"};
    for (int call = 0; call < 2; ++call) {  // the second answer is the remembered one
        SetLastError(0);
        EXPECT_EQ(nullptr, noLibrary.get());
        EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
        SetLastError(0);
        EXPECT_EQ(nullptr, noFunction.get());
        EXPECT_EQ(DWORD(ERROR_PROC_NOT_FOUND), GetLastError());
    }
}

TEST(SystemFunction, ADllBesideTheProgramIsNotTakenForASystemLibrary) {
    // A DLL put in the program's folder, which the ordinary search tries first.
    std::wstring const folder = testsupport::programFolder() + L"\\";
    std::wstring const planted = folder + L"orvani-planted-library.dll";
    ASSERT_TRUE(CopyFileW((folder + L"YRDDll.dll").c_str(), planted.c_str(), FALSE));
    EXPECT_TRUE(orvaniutils::win::UniqueModule(LoadLibraryW(L"orvani-planted-library.dll")));

    SystemFunction<decltype(::GetTickCount)> fromSystemFolder{L"orvani-planted-library.dll", "DllMain"};
    EXPECT_EQ(nullptr, fromSystemFolder.get());
    EXPECT_EQ(DWORD(ERROR_MOD_NOT_FOUND), GetLastError());
    DeleteFileW(planted.c_str());
}

TEST(SystemFunction, ThreadsLookingUpAtOnceAllGetTheFunction) {
    SystemFunction<decltype(::GetTickCount)> tickCount{L"kernel32.dll", "GetTickCount"};
    std::vector<std::thread> threads;
    std::vector<void*> found(8, nullptr);
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] { found[i] = reinterpret_cast<void*>(tickCount.get()); });
    for (std::thread& thread : threads) thread.join();
    for (void* function : found) EXPECT_EQ(reinterpret_cast<void*>(tickCount.get()), function);
    EXPECT_NE(nullptr, found[0]);
}

}  // namespace
