// What the portable sources link but the fuzz targets never reach: the configuration and
// dictionary folders' files and the UI thread's queue. A call ends the run, as the system functions of the
// windows.h seam do.
#include <windows.h>

#include <fstream>
#include <functional>
#include <string>

#include "NLXCoreUtils.h"
#include "orvaniutils/fileutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"

namespace NLXCoreUtils {

std::string FileUtils::FileSeparator() { orvaniHostUnreachable("FileUtils::FileSeparator"); }
std::string FileUtils::getConfigDirectory() { orvaniHostUnreachable("FileUtils::getConfigDirectory"); }
bool FileUtils::fileExists(std::string const&) { orvaniHostUnreachable("FileUtils::fileExists"); }
void FstreamUtils::open(std::ifstream&, std::string const&, int) {
    orvaniHostUnreachable("FstreamUtils::open");
}

}  // namespace NLXCoreUtils

namespace orvaniutils {

std::string FileUtils::getSpellCheckDictionaryDirectory() {
    orvaniHostUnreachable("FileUtils::getSpellCheckDictionaryDirectory");
}
std::string FileUtils::getSpellCheckCustomDictionaryDirectory() {
    orvaniHostUnreachable("FileUtils::getSpellCheckCustomDictionaryDirectory");
}
std::string FileUtils::getSpellCheckUserDictionaryDirectory() {
    orvaniHostUnreachable("FileUtils::getSpellCheckUserDictionaryDirectory");
}
std::wstring FileUtils::getFileName(std::wstring const&) { orvaniHostUnreachable("FileUtils::getFileName"); }
void FileUtils::getFilesFromDirectory(std::wstring const&, std::wstring const&, std::vector<std::wstring>&) {
    orvaniHostUnreachable("FileUtils::getFilesFromDirectory");
}

void WindowsMessageQueueHelper::dispatchForExecution(std::function<void()>) {
    orvaniHostUnreachable("WindowsMessageQueueHelper::dispatchForExecution");
}

}  // namespace orvaniutils
