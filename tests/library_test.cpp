// The library as a module: what exists once it is loaded, and what loading does not do.
#include <gtest/gtest.h>
#include <windows.h>

#include "dmqlogger.h"
#include "orvaniutils/orvaniutils.h"
#include "support/testsupport.h"
#include "win/scopedhandle.h"

namespace {

const char* const kLibraryCategories[] = {
    "executor",
    "SystemUtils",
    "command-line-helper",
    "registry-utils",
    "orvaniutils.LegacyLocalFileStoreConverter",
    "HideWndUtils",
    "exception-handling-helper",
    "fips-utils",
    "windows-message-queue-helper",
};

TEST(Library, ItsCategoryHandlesExistOnceItIsLoaded) {
    // This program calls nothing of the library here, so the linker may not have imported it.
    orvaniutils::win::UniqueModule library(LoadLibraryW(L"OrvaniUtils.dll"));
    ASSERT_TRUE(library.isValid());
    for (const char* category : kLibraryCategories) {
        DMQLogger* handle = DMQLogger_findLogger(category);
        EXPECT_NE(nullptr, handle) << category;
        EXPECT_EQ(handle, DMQLogger_getLogger(category)) << category;
    }
}

TEST(Library, LoadingAndUnloadingWritesNoRecord) {
    testsupport::TempDir dir;
    std::wstring log = dir.file(L"orvani.log");
    // The child starts the main log, loads and unloads the DLL, and checks the categories
    // existed while it was loaded.
    EXPECT_EQ(0u, testsupport::runChild(L"load_unload_child.exe \"" + log + L"\"", 30000));
    ASSERT_TRUE(testsupport::fileExists(log));
    EXPECT_EQ("", testsupport::readFile(log));
}

}  // namespace
