// The security start-up, as an administrator checks a machine: which mode its policy and the
// client's settings demand, and whether OpenSSL starts in it (the FIPS self-test passes).
#include <string>

#include "command.h"
#include "orvaniutils/fipsutils.h"

namespace {

using orvaniutils::FipsUtils;

const char* yesNo(bool value) { return value ? "yes" : "no"; }

int fipsModeCommand(tool::Arguments const& arguments) {
    if (!arguments.empty()) {
        tool::printError("expected no arguments");
        return tool::kUsage;
    }
    tool::print(std::string("demanded fips=") + yesNo(FipsUtils::FipsEnabled()) +
                " cc=" + yesNo(FipsUtils::CCEnabled()));
    if (!FipsUtils::StartCurlAndSSL()) {
        tool::printError("start-up failed");
        return tool::kFailure;
    }
    tool::print(std::string("in force fips=") + yesNo(FipsUtils::IsFipsMode()) +
                " cc=" + yesNo(FipsUtils::IsCCMode()));
    FipsUtils::Cleanup();
    return tool::kSuccess;
}

const tool::Registration registration({
    {"fips-mode", "", "show the demanded FIPS and Common Criteria modes and start in them", fipsModeCommand},
});

}  // namespace
