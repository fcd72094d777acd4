// Every DLL the project ships carries a version resource that names the project's version,
// its company and what the module is; read back here the way Explorer and installers read it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <ostream>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "versioned_modules.h"

// Names the module in test output instead of dumping the record's bytes.
inline void PrintTo(VersionedModule const& module, std::ostream* out) {
    for (wchar_t const* c = module.fileName; *c; ++c) *out << static_cast<char>(*c);
}

namespace {

std::wstring besideTheTests(std::wstring const& name) { return testsupport::besideThisProgram(name); }

class VersionResource {
public:
    explicit VersionResource(std::wstring const& path) {
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        if (size == 0) return;
        data_.resize(size);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
    }

    bool present() const { return !data_.empty(); }

    VS_FIXEDFILEINFO const* fixed() const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
            return nullptr;
        return static_cast<VS_FIXEDFILEINFO const*>(value);
    }

    // The first language and code page the resource announces, as its string block's name.
    std::wstring translation() const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
            return L"";
        auto const* pair = static_cast<WORD const*>(value);
        wchar_t name[9];
        swprintf(name, 9, L"%04x%04x", pair[0], pair[1]);
        return name;
    }

    std::wstring text(std::wstring const& name) const {
        std::wstring query = L"\\StringFileInfo\\" + translation() + L"\\" + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), query.c_str(), &value, &length) || length == 0) return L"<missing>";
        return std::wstring(static_cast<wchar_t const*>(value));
    }

private:
    std::vector<char> data_;  // the block VerQueryValueW reads in place
};

class VersionInfoTest : public testing::TestWithParam<VersionedModule> {};

TEST_P(VersionInfoTest, CarriesTheProjectVersionCompanyAndDescription) {
    VersionedModule const& module = GetParam();
    VersionResource resource(besideTheTests(module.fileName));
    ASSERT_TRUE(resource.present()) << "no version resource, error " << GetLastError();

    VS_FIXEDFILEINFO const* fixed = resource.fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(kVersionMinor, kVersionMajor));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(kVersionTweak, kVersionPatch));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    EXPECT_EQ(resource.translation(), L"040904b0");  // U.S. English, UTF-16
    EXPECT_EQ(resource.text(L"FileVersion"), kVersionText);
    EXPECT_EQ(resource.text(L"ProductVersion"), kVersionText);
    EXPECT_EQ(resource.text(L"CompanyName"), kCompanyName);
    EXPECT_EQ(resource.text(L"ProductName"), kProductName);
    EXPECT_EQ(resource.text(L"FileDescription"), module.description);
    EXPECT_EQ(resource.text(L"OriginalFilename"), module.fileName);
    const bool special = module.specialBuild[0] != L'\0';
    EXPECT_EQ(resource.text(L"SpecialBuild"), special ? module.specialBuild : L"<missing>");
    EXPECT_EQ((fixed->dwFileFlags & VS_FF_SPECIALBUILD) != 0, special);
}

// Whoever holds a DLL built with the public development key of the secure strings can read
// from the DLL itself that it is not for release.
TEST(VersionInfoTest, TheLibraryOfADevelopmentKeyBuildSaysSo) {
    VersionResource resource(besideTheTests(L"OrvaniUtils.dll"));
    ASSERT_TRUE(resource.present());
    const std::wstring specialBuild = resource.text(L"SpecialBuild");
    if (kUsesDevelopmentKey) {
        EXPECT_NE(specialBuild.find(L"development key"), std::wstring::npos) << specialBuild;
        EXPECT_NE(specialBuild.find(L"not for release"), std::wstring::npos);
        EXPECT_NE(resource.fixed()->dwFileFlags & VS_FF_SPECIALBUILD, 0u);
    } else {
        EXPECT_EQ(specialBuild, L"<missing>");
        EXPECT_EQ(resource.fixed()->dwFileFlags & VS_FF_SPECIALBUILD, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedModules, VersionInfoTest, testing::ValuesIn(kVersionedModules),
                         [](testing::TestParamInfo<VersionedModule> const& parameter) {
                             // File names are ASCII: the part before the extension names the case.
                             std::string name;
                             for (wchar_t const* c = parameter.param.fileName; *c && *c != L'.'; ++c)
                                 name += iswalnum(*c) ? static_cast<char>(*c) : '_';
                             return name;
                         });

TEST(VersionInfoTest, AFileWithoutResourceAnswersNothing) {
    // The test program itself has none: the reader must say so rather than invent one.
    DWORD ignored = 0;
    EXPECT_EQ(GetFileVersionInfoSizeW(testsupport::programPath().c_str(), &ignored), 0u);
}

}  // namespace
