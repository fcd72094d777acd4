// The security start-up, as an administrator checks a machine: which mode its policy and the
// client's settings demand, and whether OpenSSL starts in it (the FIPS self-test passes).
#include <string>

#include "command.h"
#include "orvaniutils/fipsutils.h"

namespace {

using orvaniutils::FipsUtils;

const char* yesNo(bool value) { return value ? "yes" : "no"; }

tool::Json modes(bool fips, bool commonCriteria) { return {{"fips", fips}, {"cc", commonCriteria}}; }

tool::Run fipsModeCommand(CLI::App&) {
    return [] {
        bool demandedFips = FipsUtils::FipsEnabled(), demandedCc = FipsUtils::CCEnabled();
        tool::print(std::string("demanded fips=") + yesNo(demandedFips) + " cc=" + yesNo(demandedCc));
        tool::field("demanded", modes(demandedFips, demandedCc));
        if (!FipsUtils::StartCurlAndSSL()) {
            tool::printError("start-up failed");
            return tool::kFailure;
        }
        bool fips = FipsUtils::IsFipsMode(), commonCriteria = FipsUtils::IsCCMode();
        tool::print(std::string("in force fips=") + yesNo(fips) + " cc=" + yesNo(commonCriteria));
        tool::field("inForce", modes(fips, commonCriteria));
        FipsUtils::Cleanup();
        return tool::kSuccess;
    };
}

const tool::Registration registration({
    {"fips-mode", "show the demanded FIPS and Common Criteria modes and start in them", fipsModeCommand},
});

}  // namespace
