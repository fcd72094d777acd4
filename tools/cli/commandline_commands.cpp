// Command-line commands: the slash-option parser, the argument reader and the parameter
// extraction of the hand-off, each over a command line given as one text.
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::toString;

int parseOptions(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected one command line");
        return tool::kUsage;
    }
    std::wstring text = arguments[0];
    CWinCommandLineParser parser(&text[0]);
    if (!parser.init()) return tool::kFailure;
    for (auto const& option : parser.getOptions())
        tool::print(toString(option.first) + "=" + toString(option.second));
    return tool::kSuccess;
}

int argumentValue(tool::Arguments const& arguments) {
    if (arguments.size() != 2) {
        tool::printError("expected a command line and a name");
        return tool::kUsage;
    }
    tool::print(toString(orvaniutils::CommandLineHelper::getValueFromCmdline(arguments[0], arguments[1])));
    return tool::kSuccess;
}

int extractParameter(tool::Arguments const& arguments) {
    if (arguments.size() != 2) {
        tool::printError("expected a command line and a name");
        return tool::kUsage;
    }
    auto result = orvaniutils::CommandLineHelper::extractParameter(dmq::SecureString(toString(arguments[0])),
                                                                   arguments[1]);
    if (result.second < 0) return tool::kFailure;
    std::string value = orvaniutils::SecureStringUtils::getUnsecureString(result.first);
    tool::print(std::to_string(result.second) + " " + value);
    orvaniutils::secureEraseString(value);
    return tool::kSuccess;
}

const tool::Registration registration({
    {"parse-options", "<command line>", "the /name:value options of a command line", parseOptions},
    {"cmdline-value", "<command line> <name>", "the argument after a name, by the Windows rules",
     argumentValue},
    {"extract-parameter", "<command line> <name>", "position and value of a leading parameter",
     extractParameter},
});

}  // namespace
