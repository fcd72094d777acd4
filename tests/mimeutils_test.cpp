// MIME types and the open policy. The table is checked against the client's list by its
// counts and by values sampled across the whole list, and every key is looked up the way
// callers meet it: inside a file name, in any case.
#include "orvaniutils/mimeutils.h"

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "mimetable.h"
#include "support/testsupport.h"

namespace {

namespace MimeUtils = orvaniutils::MimeUtils;
namespace mimetable = orvaniutils::mimetable;

std::string upper(std::string text) {
    for (char& unit : text) unit = static_cast<char>(std::toupper(static_cast<unsigned char>(unit)));
    return text;
}

TEST(MimeTable, HoldsTheListedKeysAndValues) {
    std::set<std::string> keys, lowerKeys, values;
    size_t capitalised = 0;
    for (auto const& entry : mimetable::kEntries) {
        keys.insert(entry.key);
        std::string lower = entry.key;
        for (char& unit : lower) unit = static_cast<char>(std::tolower(static_cast<unsigned char>(unit)));
        lowerKeys.insert(lower);
        values.insert(entry.type);
        if (lower != entry.key) ++capitalised;
    }
    EXPECT_EQ(566u, mimetable::kEntryCount);
    EXPECT_EQ(566u, keys.size());
    EXPECT_EQ(566u, lowerKeys.size());
    EXPECT_EQ(279u, values.size());
    EXPECT_EQ(10u, capitalised);
    size_t octetStream = 0, applicationXml = 0, capitalXml = 0;
    for (auto const& entry : mimetable::kEntries) {
        octetStream += std::string(entry.type) == "application/octet-stream";
        applicationXml += std::string(entry.type) == "application/xml";
        capitalXml += std::string(entry.type) == "Application/xml";
    }
    EXPECT_EQ(57u, octetStream);
    EXPECT_EQ(41u, applicationXml);
    EXPECT_EQ(3u, capitalXml);
}

TEST(MimeTable, SampledValuesAcrossTheWholeList) {
    // Every fifteenth pair of the client's list, in its order, and the last.
    struct Pair {
        const char* key;
        const char* type;
    } const samples[] = {
        {".atom", "application/atom+xml"},
        {".vsi", "application/ms-vsi"},
        {".wbk", "application/msword"},
        {".emz", "application/octet-stream"},
        {".java", "application/octet-stream"},
        {".psd", "application/octet-stream"},
        {".ods", "application/oleobject"},
        {".crl", "application/pkix-crl"},
        {".xlc", "application/vnd.ms-excel"},
        {".sst", "application/vnd.ms-pki.certstore"},
        {".vdx", "application/vnd.ms-visio.viewer"},
        {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {".library-ms", "application/windows-library+xml"},
        {".dvi", "application/x-dvi"},
        {".jnlp", "application/x-java-jnlp-file"},
        {".crd", "application/x-mscardfile"},
        {".pmc", "application/x-perfmon"},
        {".sh", "application/x-sh"},
        {".t", "application/x-troff"},
        {".xhtml", "application/xhtml+xml"},
        {".hxa", "application/xml"},
        {".sitemap", "application/xml"},
        {".AAC", "audio/aac"},
        {".mp3", "audio/mpeg"},
        {".ram", "audio/x-pn-realaudio"},
        {".pct", "image/pict"},
        {".art", "image/x-jg"},
        {".mht", "message/rfc822"},
        {".cc", "text/plain"},
        {".idl", "text/plain"},
        {".rc2", "text/plain"},
        {".vcs", "text/plain"},
        {".wml", "text/vnd.wap.wml"},
        {".pl", "text/x-script.perl"},
        {".vssettings", "text/xml"},
        {".m2v", "video/mpeg"},
        {".mts", "video/vnd.dlna.mpeg-tts"},
        {".wmp", "video/x-ms-wmp"},
        {".xof", "x-world/x-vrml"},
        {".psc1", "application/PowerShell"},
        {".filters", "Application/xml"},
        {".SSISDeploymentManifest", "text/xml"},
    };
    for (Pair const& pair : samples) {
        bool listed = false;
        for (auto const& entry : mimetable::kEntries)
            if (std::string(entry.key) == pair.key) listed = std::string(entry.type) == pair.type;
        EXPECT_TRUE(listed) << pair.key;
        EXPECT_EQ(pair.type, MimeUtils::getMimeType(std::string("file") + pair.key)) << pair.key;
    }
}

TEST(MimeTable, EveryKeyIsFoundInAnyCaseExceptThoseBehindALaterDot) {
    for (auto const& entry : mimetable::kEntries) {
        std::string key = entry.key;
        if (key == ".dll.config" || key == ".exe.config") {
            // Only the text after the last dot is looked up.
            EXPECT_EQ(MimeUtils::getMimeType("x.config"), MimeUtils::getMimeType("x" + key));
            continue;
        }
        EXPECT_EQ(entry.type, MimeUtils::getMimeType("C:\\dir\\name" + key)) << key;
        EXPECT_EQ(entry.type, MimeUtils::getMimeType("NAME" + upper(key))) << key;
        EXPECT_EQ(std::string(entry.type).compare(0, 5, "image") == 0, MimeUtils::isImage("x" + key)) << key;
    }
}

TEST(MimeTypes, NamesAtTheEdges) {
    struct Case {
        const char* name;
        const char* type;
    } const cases[] = {
        {"photo.JPG", "image/jpeg"},
        {"x.AAC", "audio/aac"},
        {"x.aac", "audio/aac"},
        {"flow.xoml", "text/plain"},
        {"README", "text/plain"},
        {"name.", "text/plain"},
        {"", "text/plain"},
        {".", "text/plain"},
        {"C:\\dir.old\\file", "text/plain"},
        {"archive.tar.gz", "application/x-gzip"},
        {"invite.ics", "application/octet-stream"},
        {"setup.exe", "application/octet-stream"},
        {"data.json", "application/json"},
        {"project.vcxproj", "Application/xml"},
        {"picture.webp", "text/plain"},
        {"x.svg", "image/svg+xml"},
        {"x.jp\xFF", "text/plain"},
    };
    for (Case const& c : cases) EXPECT_EQ(c.type, MimeUtils::getMimeType(c.name)) << c.name;
    EXPECT_TRUE(MimeUtils::isImage("photo.JPG"));
    EXPECT_TRUE(MimeUtils::isImage("x.svg"));
    EXPECT_FALSE(MimeUtils::isImage("picture.webp"));
    EXPECT_FALSE(MimeUtils::isImage("README"));
    std::string huge = testsupport::repeated("a.b", 1 << 19) + ".png";
    EXPECT_EQ("image/png", MimeUtils::getMimeType(huge));
    EXPECT_EQ("text/plain", MimeUtils::getMimeType("x." + testsupport::repeated("j", testsupport::kMiB)));
}

TEST(OpenPolicy, TheListedAndTheOtherExecutableTypesAreNeverOpened) {
    for (const char* name : {"setup.exe",
                             "a.PS1",
                             "x.ps2.xml",
                             "C:\\dl\\run.Bat",
                             "macro.docm",
                             "link.lnk",
                             "y.sys",
                             "z.chm",
                             "c.msh1xml",
                             "p.pif",
                             "s.application",
                             "a.vbe",
                             "b.appref-ms",
                             "c.settingcontent-ms",
                             "d.msix",
                             "e.appx",
                             "f.iso",
                             "g.img",
                             "h.vhd",
                             "i.vhdx",
                             "j.xll",
                             "k.dll",
                             "archive.tar.gz.exe",
                             "x.JS"})
        EXPECT_FALSE(MimeUtils::shouldOpen(name)) << name;
    for (const char* name : {"photo.jpg", "report.pdf", "notes.txt", "x.xml", "x.ps2xml.txt",
                             "C:\\a.exe\\b.txt", "a.exe.txt", "x.xlsx", "x.docx", "song.mp3"})
        EXPECT_TRUE(MimeUtils::shouldOpen(name)) << name;
}

// Each group of types that run code, install, connect or execute script when opened, with
// names in the cases callers meet (a capital extension, a full path).
TEST(OpenPolicy, EveryGroupOfActiveTypesIsNeverOpened) {
    struct Group {
        const char* what;
        std::vector<std::string> extensions;
    } const groups[] = {
        {"Outlook's blocked attachments",
         {"ade",
          "adp",
          "app",
          "appcontent-ms",
          "application",
          "appref-ms",
          "asp",
          "aspx",
          "asx",
          "bas",
          "bat",
          "bgi",
          "cab",
          "cdxml",
          "cer",
          "chm",
          "cmd",
          "cnt",
          "com",
          "cpl",
          "crt",
          "csh",
          "der",
          "diagcab",
          "exe",
          "fxp",
          "gadget",
          "grp",
          "hlp",
          "hpj",
          "hta",
          "htc",
          "inf",
          "ins",
          "iso",
          "isp",
          "its",
          "jar",
          "jnlp",
          "js",
          "jse",
          "ksh",
          "lnk",
          "mad",
          "maf",
          "mag",
          "mam",
          "maq",
          "mar",
          "mas",
          "mat",
          "mau",
          "mav",
          "maw",
          "mcf",
          "mda",
          "mdb",
          "mde",
          "mdt",
          "mdw",
          "mdz",
          "msc",
          "msh",
          "msh1",
          "msh2",
          "mshxml",
          "msh1xml",
          "msh2xml",
          "msi",
          "msp",
          "mst",
          "msu",
          "ops",
          "osd",
          "pcd",
          "pif",
          "pl",
          "plg",
          "prf",
          "prg",
          "printerexport",
          "ps1",
          "ps1xml",
          "ps2",
          "ps2xml",
          "psc1",
          "psc2",
          "psd1",
          "psdm1",
          "pssc",
          "pst",
          "py",
          "pyc",
          "pyo",
          "pyw",
          "pyz",
          "pyzw",
          "reg",
          "scf",
          "scr",
          "sct",
          "settingcontent-ms",
          "shb",
          "shs",
          "theme",
          "tmp",
          "udl",
          "url",
          "vb",
          "vbe",
          "vbp",
          "vbs",
          "vhd",
          "vhdx",
          "vsmacros",
          "vsw",
          "webpnp",
          "website",
          "ws",
          "wsb",
          "wsc",
          "wsf",
          "wsh",
          "xbap",
          "xll",
          "xnk"}},
        {"Office documents with macros and Office add-ins",
         {"docm",  "dotm",  "xlsm",  "xltm",  "xlsb",  "xlam",  "xla",   "xlm",   "slk",  "iqy",  "pptm",
          "potm",  "ppsm",  "sldm",  "ppam",  "ppa",   "ppma",  "wll",   "vsdm",  "vssm", "vstm", "accda",
          "accdb", "accdc", "accde", "accdr", "accdt", "accdu", "accdw", "accft", "mdn",  "vsto", "vsix"}},
        {"scripts of interpreters the user may have installed",
         {"plx", "rb", "rbw", "php", "tcl", "au3", "a3x", "ahk", "sh", "bash", "mjs", "cjs", "psm1", "psrc"}},
        {"remote sessions and desktop themes",
         {"rdp", "ica", "themepack", "deskthemepack", "desktopthemepackfile", "msstyles"}},
        {"certificates and certificate stores",
         {"pem", "p7b", "p7c", "p7r", "spc", "pfx", "p12", "sst", "stl", "crl"}},
        {"web archives and vector images that run script in a browser", {"mht", "mhtml", "svg", "svgz"}},
    };
    for (Group const& group : groups)
        for (std::string const& extension : group.extensions) {
            EXPECT_FALSE(MimeUtils::shouldOpen("received." + extension)) << group.what << ": " << extension;
            EXPECT_FALSE(MimeUtils::shouldOpen("C:\\Downloads\\Received." + upper(extension)))
                << group.what << ": " << extension;
        }
}

// Documents without macros, images, audio and video open as before: every such type of the
// MIME table, except the two that are active content.
TEST(OpenPolicy, DocumentsWithoutMacrosAndMediaStayOpenable) {
    for (const char* name : {"report.pdf", "letter.docx", "sheet.xlsx", "slides.pptx", "old.doc", "old.xls",
                             "old.ppt", "notes.txt", "page.rtf", "data.csv", "text.odt", "archive.zip",
                             "mail.eml", "invite.ics", "card.vcf", "book.xps", "page.html"})
        EXPECT_TRUE(MimeUtils::shouldOpen(name)) << name;
    const std::set<std::string> active = {".svg", ".asx"};
    size_t media = 0;
    for (auto const& entry : mimetable::kEntries) {
        std::string type = entry.type;
        if (type.rfind("image/", 0) != 0 && type.rfind("audio/", 0) != 0 && type.rfind("video/", 0) != 0)
            continue;
        ++media;
        EXPECT_EQ(active.count(entry.key) == 0, MimeUtils::shouldOpen(std::string("file") + entry.key))
            << entry.key;
    }
    EXPECT_LT(100u, media);  // the loop saw the table's media types
}

// The exported header lists the set for the client's developers; it must be the set.
TEST(OpenPolicy, TheHeaderListsExactlyTheExtensionsNeverOpened) {
    std::string header = testsupport::readFile(testsupport::utf16(ORVANI_MIMEUTILS_HEADER));
    size_t begin = header.find("The extensions never opened:");
    size_t end = header.find("ORVANIUTILS_API bool shouldOpen");
    ASSERT_NE(std::string::npos, begin) << ORVANI_MIMEUTILS_HEADER;
    ASSERT_LT(begin, end);
    std::string listing = header.substr(begin, end - begin);
    std::set<std::string> listed;
    std::regex extension(R"(\s(\.[a-z0-9][a-z0-9.\-]*[a-z0-9]))");
    for (std::sregex_iterator it(listing.begin(), listing.end(), extension), last; it != last; ++it)
        listed.insert((*it)[1]);
    std::set<std::string> held(std::begin(mimetable::kNeverOpen), std::end(mimetable::kNeverOpen));
    held.insert(std::begin(mimetable::kAlsoNeverOpen), std::end(mimetable::kAlsoNeverOpen));
    EXPECT_EQ(held, listed);
    for (std::string const& name : listed) EXPECT_FALSE(MimeUtils::shouldOpen("x" + name)) << name;
}

TEST(OpenPolicy, NamesWhoseEndWindowsStripsOrThatHaveNoExtension) {
    for (const char* name : {"", "README", "exe", "a.", "...", "a.exe.", "a.exe ", "a.exe. . ", "a.txt:x.exe",
                             "a.exe::$DATA", "a.txt:stream", "C:\\dir\\", "dir/", "C:evil.exe"})
        EXPECT_FALSE(MimeUtils::shouldOpen(name)) << name;
    EXPECT_FALSE(MimeUtils::shouldOpen(std::string("a.exe\0.txt", 10)));
    EXPECT_TRUE(MimeUtils::shouldOpen("a.txt "));
    EXPECT_TRUE(MimeUtils::shouldOpen("C:\\dir\\a.txt"));
    EXPECT_FALSE(MimeUtils::shouldOpen(testsupport::repeated("a", testsupport::kMiB) + ".exe"));
    EXPECT_TRUE(MimeUtils::shouldOpen(testsupport::repeated("a", testsupport::kMiB) + ".png"));
}

}  // namespace
