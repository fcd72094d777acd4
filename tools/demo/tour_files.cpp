// The files section of the tour: the client's folders and how received files are treated.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"

namespace {

using demo::heading;
using demo::show;
using demo::yesNo;
using orvaniutils::FileUtils;
namespace MimeUtils = orvaniutils::MimeUtils;

// The UI log goes beside the demo's main log: a bootstrap file of the demo's own names that
// folder while Init reads it, unless the caller gave a bootstrap file already.
std::string startUiLog() {
    std::string folder = orvaniutils::FileUtils::getParentDirectory(demo::mainLogPath());
    // An empty value counts as none given. The result is kept because the variable is changed
    // below and the clean-up must know who set it.
    bool own = orvaniutils::SystemUtils::getEnvVar(L"ORVANI_BOOTSTRAP_FILE").empty();
    std::wstring bootstrap = orvaniutils::toWideString(folder) + L"\\demo-bootstrap.properties";
    if (own) {
        if (FILE* file = _wfopen(bootstrap.c_str(), L"wb")) {
            std::fprintf(file, "OrvaniLogDirectory=%s\n", folder.c_str());
            std::fclose(file);
        }
        SetEnvironmentVariableW(L"ORVANI_BOOTSTRAP_FILE", bootstrap.c_str());
    }
    // Has to come after the variable is set and before it is removed, since the bootstrap file is
    // looked up during this call.
    orvaniutils::Logger::Init();
    // Removed only if it was set here, so a caller's own value survives.
    if (own) SetEnvironmentVariableW(L"ORVANI_BOOTSTRAP_FILE", nullptr);
    return folder + "\\orvani_ui.log";
}

void tourFiles() {
    heading("Files");
    show("UI log", startUiLog());
    // The four lookups share one handler: the first to throw skips those after it, while lines
    // already printed stay. If the log folder fails, the config line is shown and the history and
    // shared files lines are not.
    try {
        show("config", FileUtils::getConfigDirectory());
        show("logs", FileUtils::getLogDirectory());
        show("history of alice@example.com", FileUtils::getHistoryFileName("alice@example.com"));
        show("shared files", FileUtils::getMyOrvaniFilesDirectory("", ""));
    } catch (std::exception const& error) {
        show("user folders", std::string("unknown: ") + error.what());
    }
    show("installation", orvaniutils::toString(FileUtils::getInstallationDirectory()));
    show("dummy page", orvaniutils::toString(FileUtils::getDummyHtml()));
    // The names cover an upper-case extension, a document, a program, a double extension whose
    // last part is xml, and a type missing from the MIME map.
    for (const char* name : {"photo.JPG", "report.pdf", "setup.exe", "notes.ps2.xml", "song.flac"}) {
        std::string line = std::string(FileUtils::getFileTypeName(name)) + ", " +
                           MimeUtils::getMimeType(name) + ", image " + yesNo(MimeUtils::isImage(name)) +
                           ", open " + yesNo(MimeUtils::shouldOpen(name));
        show(name, line);
    }
    demo::note("a name whose extension the MIME map lacks, like .flac, is text/plain, never octet-stream");
    // The src value has no quotes, so the extraction has to find its end at the closing bracket.
    auto images = orvaniutils::HtmlImgUtils::extractImageSrcPaths("<p><img alt=logo src=logo.png></p>");
    for (auto const& image : *images) show(("image " + image.first).c_str(), image.second);
    orvaniutils::Logger::OrvaniUILog("demo.ui", DMQ_LOG_INFO, __FILE__, __LINE__, "tourFiles",
                                     L"The files section ran");
    // Flushed so that the line just logged is written out before the section ends.
    orvaniutils::Logger::UILogFlush();
}

const demo::TourRegistration registration({{75, tourFiles}});

}  // namespace
