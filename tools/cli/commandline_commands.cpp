// Command-line commands: the slash-option parser, the argument reader and the parameter
// extraction of the hand-off, each over a command line given as one text.
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::toString;
using orvaniutils::toWideString;

// The text is still empty when this returns, because the parser fills it later. Commands capture
// the shared pointer and read through it only when they run.
std::shared_ptr<std::string> addCommandLine(CLI::App& command) {
    return tool::addText(command, "command-line", "the whole command line, as one text");
}

tool::Run parseOptions(CLI::App& command) {
    auto commandLine = addCommandLine(command);
    return [commandLine] {
        std::wstring text = toWideString(*commandLine);
        // The parser gets a writable pointer into text, so text is declared first and outlives it.
        // For an empty text the pointer still leads to a terminating NUL.
        CWinCommandLineParser parser(&text[0]);
        if (!parser.init()) {
            tool::printError("nothing to parse");
            return tool::kFailure;
        }
        // Starting from an object makes a command line without options answer {} and not null.
        tool::Json options = tool::Json::object();
        for (auto const& option : parser.getOptions()) {
            tool::print(toString(option.first) + "=" + toString(option.second));
            options[toString(option.first)] = toString(option.second);
        }
        tool::field("options", options);
        return tool::kSuccess;
    };
}

tool::Run argumentValue(CLI::App& command) {
    auto commandLine = addCommandLine(command);
    auto name = tool::addText(command, "name", "the argument's name, for example /opt");
    return [commandLine, name] {
        // An empty value is printed like any other and the command still succeeds, so the exit
        // code does not tell whether the name was found.
        std::string value = toString(orvaniutils::CommandLineHelper::getValueFromCmdline(
            toWideString(*commandLine), toWideString(*name)));
        tool::printField("value", value);
        return tool::kSuccess;
    };
}

tool::Run extractParameter(CLI::App& command) {
    auto commandLine = addCommandLine(command);
    auto name = tool::addText(command, "name", "the parameter's name, for example -uri");
    return [commandLine, name] {
        auto result = orvaniutils::CommandLineHelper::extractParameter(dmq::SecureString(*commandLine),
                                                                       toWideString(*name));
        // A negative position means that the parameter does not lead the command line, so this is
        // checked before the value is used.
        if (result.second < 0) {
            tool::printError("the command line does not begin with " + *name);
            return tool::kFailure;
        }
        std::string value = orvaniutils::SecureStringUtils::getUnsecureString(result.first);
        tool::print(std::to_string(result.second) + " " + value);
        tool::field("position", result.second);
        tool::field("value", value);
        // This has to stay last, as the print and field calls above still read the value.
        orvaniutils::secureEraseString(value);
        return tool::kSuccess;
    };
}

// The constructor runs before wmain, so the commands are in the registry by the time the tool
// builds its parser.
const tool::Registration registration({
    {"parse-options", "the /name:value options of a command line", parseOptions},
    {"cmdline-value", "the argument after a name, by the Windows rules", argumentValue},
    {"extract-parameter", "position and value of a leading parameter", extractParameter},
});

}  // namespace
