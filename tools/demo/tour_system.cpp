// The system facts section of the tour: what the library tells about the machine and the process,
// after the environment variables of the basics.
#include <string>

#include "orvaniutils/orvaniutils.h"
#include "tour.h"
#include "windowsversion.h"

namespace {

using demo::heading;
using demo::show;
using demo::yesNo;
using orvaniutils::SystemUtils;
using orvaniutils::toString;

// Asks the library for facts about the machine and the process, such as version, memory, language
// and display, and prints each as a labelled line. The queries do not build on one another, and
// the last step sets the process's exception handling policy.
void tourSystem() {
    heading("System facts and settings");
    orvaniutils::WIN_OSVERSION version = SystemUtils::GetOSVersion();
    // The name goes beside the number because the two can mislead: value 10 prints as "7 (value
    // 10)".
    show("Windows version",
         std::string(tools::windowsVersionName(version)) + " (value " + std::to_string(version) + ")");
    std::wstring workingSet, privateBytes;
    SystemUtils::getMemoryUsage(workingSet, privateBytes);
    show("working set / private (KB)", toString(workingSet) + " / " + toString(privateBytes));
    // The figures arrive as text, hence the comparison with a string.
    if (privateBytes == L"0") demo::note("Wine does not count private bytes; Windows does");
    show("executable", toString(SystemUtils::GetDLLName(nullptr)));
    show("processes of this executable",
         std::to_string(SystemUtils::getProcessIDByName(SystemUtils::GetDLLName(nullptr), true).size()));
    show("network connection", yesNo(SystemUtils::isNetworkConnectionAvailable()));
    show("language",
         std::to_string(SystemUtils::getLanguageId()) +
             (SystemUtils::isRtlLanguage(SystemUtils::getLanguageId()) ? " (right to left)" : ""));
    show("per-monitor DPI", yesNo(SystemUtils::isPerMonitorDPI()));
    show("test machine", yesNo(SystemUtils::isTestMachine()));
    show("browser engine", SystemUtils::getInternetExplorerVersion());
    orvaniutils::ExceptionHandlingHelper::set64bitExceptionHandlingPolicy(
        orvaniutils::ExceptionHandlingHelper::EnableExceptions);
}

// 72 places this after the basics' own tourSystem at 70; the unnamed namespaces keep the two
// functions of that name apart.
const demo::TourRegistration registration({{72, tourSystem}});

}  // namespace
