// The folders that depend on the machine (documents, desktop, temporary folder, the program's
// folder, ...), which no table can list: through the C interface in both widths they are what
// the C++ getters give in the same process.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "orvaniutils/c/fileutils.h"
#include "orvaniutils/fileutils.h"
#include "orvaniutils/textutils.h"

namespace {

using orvaniutils::FileUtils;

// A path longer than 1023 characters plus its NUL makes the call fail, which gives "<failed>". No
// Windows path may hold "<" or ">", so the marker cannot equal a folder by chance.
std::string narrowFolder(OuClientFolder folder) {
    char buffer[1024];
    std::size_t length = 0;
    OuStatus* status = ou_getClientFolder_u8(folder, buffer, sizeof buffer, &length);
    EXPECT_EQ(nullptr, status) << ou_Status_GetMessage(status);
    ou_Status_Release(status);
    // The pointer is only tested against null here, after its release, and not followed.
    return status ? std::string("<failed>") : std::string(buffer, length);
}

std::wstring wideFolder(OuClientFolder folder) {
    wchar_t buffer[1024];
    std::size_t length = 0;
    // The capacity counts wchar_t units: 1024, where sizeof buffer would say 2048 bytes.
    OuStatus* status = ou_getClientFolder_w(folder, buffer, 1024, &length);
    EXPECT_EQ(nullptr, status) << ou_Status_GetMessage(status);
    ou_Status_Release(status);
    return status ? std::wstring(L"<failed>") : std::wstring(buffer, length);
}

TEST(MachineFolders, AreWhatTheCxxGettersGive) {
    // One of the two getters is set in each row, the other is nullptr: the width in which the
    // row's C++ getter gives its folder.
    struct Row {
        OuClientFolder folder;
        std::function<std::string()> narrow;
        std::function<std::wstring()> wide;
    };
    std::vector<Row> const rows{
        {OU_FOLDER_USER_ROAMING, FileUtils::getUserRoamingDir, nullptr},
        {OU_FOLDER_USER_LOCAL_APP, FileUtils::getUserLocalAppDir, nullptr},
        {OU_FOLDER_USER_DOCUMENTS, FileUtils::getUserDocumentsDir, nullptr},
        {OU_FOLDER_ALL_USERS_PROFILE, FileUtils::getAllUsersProfileDir, nullptr},
        {OU_FOLDER_DESKTOP, nullptr, FileUtils::getDektopPath},
        {OU_FOLDER_USER_TEMP, nullptr, FileUtils::getUserTempDirectory},
        {OU_FOLDER_APPLICATION_RUNNING, nullptr, FileUtils::getApplicationRunningDirectory},
        {OU_FOLDER_INSTALLATION, nullptr, FileUtils::getInstallationDirectory},
        {OU_FOLDER_UPGRADE, FileUtils::getUpgradeDirectory, nullptr},
        {OU_FOLDER_AVATAR, FileUtils::getAvatarDirectory, nullptr},
        {OU_FOLDER_SPELL_CHECK_DICTIONARY, FileUtils::getSpellCheckDictionaryDirectory, nullptr},
    };
    for (Row const& row : rows) {
        // An empty std::function tests false, so the narrow getter is called just where the wide
        // one is missing; calling an empty one would throw. The one C++ result is then converted
        // and compared with both C forms.
        std::wstring const wide = row.wide ? row.wide() : orvaniutils::toWideString(row.narrow());
        EXPECT_EQ(orvaniutils::toString(wide), narrowFolder(row.folder)) << row.folder;
        EXPECT_EQ(wide, wideFolder(row.folder)) << row.folder;
    }
    // Two empty texts would compare equal in the loop above, so one folder is also checked to be
    // there at all.
    EXPECT_NE(L"", FileUtils::getApplicationRunningDirectory());
}

}  // namespace
