// orvani-tool as a script runs it: a real child process, its exit code, its standard error,
// and its standard output read by a JSON parser.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvaniutils/orvaniutils.h"
#include "registry_test_support.h"
#include "support/testsupport.h"
#include "support/udppeer.h"
#include "win/regkey.h"

namespace {

using Json = nlohmann::json;
using testsupport::utf16;
using testsupport::utf8;
using Words = std::vector<std::wstring>;

// Upper limit for one run of the child, handed to runChildCapturingOutput by runTool, so the limit
// holds for each run by itself and not for a whole test.
constexpr unsigned long kToolTimeoutMs = 60000;

// A word of a command line as CommandLineToArgvW and the C runtime read it back.
std::wstring quoted(std::wstring const& word) {
    // The word is put in quotes whatever it holds, so an empty word still arrives as an argument
    // of its own. Backslashes are counted first and written later, because how many are needed
    // depends on the character that follows them.
    std::wstring result = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and one more escapes the quote itself; before
        // another character they stand for themselves. The word a\"b has one backslash pending at
        // the quote, so 1 * 2 + 1 = 3 are written before it.
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// Besides starting the child, this text labels failures through describe, and
// TextAndJsonAgreeOnHostileText takes its length to work out how long a text may be.
std::wstring toolCommandLine(Words const& words) {
    // The program name goes in unquoted, which works because it holds no space.
    std::wstring commandLine = L"orvani-tool.exe";
    for (std::wstring const& word : words) commandLine += L" " + quoted(word);
    return commandLine;
}

testsupport::ChildRun runTool(Words const& words) {
    // Streams::Apart keeps standard output and standard error separate; the tests rely on that
    // when they demand that one of them is empty while the other is not.
    return testsupport::runChildCapturingOutput(toolCommandLine(words), kToolTimeoutMs, nullptr, nullptr,
                                                testsupport::Streams::Apart);
}

std::string describe(Words const& words) { return utf8(toolCommandLine(words)); }

// The answer of a --json run: one JSON object of the documented shape whose exit code is the
// process's. A null object when the output is no such object (the failure says why).
Json jsonAnswer(Words const& words, testsupport::ChildRun const& run) {
    // The last argument turns exceptions off: bad text gives a discarded value, which is reported
    // with the command line instead of ending the test with a parse exception.
    Json answer = Json::parse(run.output, nullptr, false);
    if (answer.is_discarded()) {
        // ADD_FAILURE and not an ASSERT_ macro, since those return without a value and this
        // function has to return one. The same goes for the shape check below.
        ADD_FAILURE() << describe(words) << ": not JSON: " << run.output;
        return Json();
    }
    // The command is null when the words name none (the tool's own --help, --version).
    bool shaped = answer.is_object() && answer.size() == 5 &&
                  (answer["command"].is_string() || answer["command"].is_null()) &&
                  answer["exitCode"].is_number_integer() && answer["output"].is_array() &&
                  answer["fields"].is_object() && answer["errors"].is_array();
    // The chain that computes shaped tests is_object first because looking up a name in an array
    // or a number throws; && stops before it gets there. The count of 5 rejects an answer with
    // additional members.
    if (!shaped) {
        ADD_FAILURE() << describe(words) << ": not the answer's shape: " << run.output;
        return Json();
    }
    // These checks are not fatal: a wrong exit code or a line that is no string is reported, and
    // the answer still goes back so that the caller can compare the rest.
    EXPECT_EQ(run.exitCode, answer["exitCode"].get<unsigned long>()) << describe(words);
    for (Json const& line : answer["output"]) EXPECT_TRUE(line.is_string()) << describe(words);
    for (Json const& line : answer["errors"]) EXPECT_TRUE(line.is_string()) << describe(words);
    return answer;
}

Json runJson(Words words) {
    // The words come by value, so putting --json in front changes this copy alone. It stands
    // before the command's name here; TheOptionMayFollowTheCommandsName covers the place after it.
    words.insert(words.begin(), L"--json");
    return jsonAnswer(words, runTool(words));
}

// The commands the tool lists in its help.
std::set<std::string> listedCommands() {
    // Runs the plain text help and reads its list line by line, so the result follows the tool's
    // own listing and not a table in this test.
    testsupport::ChildRun run = runTool({L"--help"});
    EXPECT_EQ(0u, run.exitCode);
    std::set<std::string> names;
    std::istringstream lines(run.output);
    std::string line;
    // Lines before the heading may be indented too, such as a list of options, so they are skipped
    // until the heading has been seen.
    bool inList = false;
    while (std::getline(lines, line)) {
        if (line == "Subcommands:") {
            inList = true;
        } else if (inList && line.size() > 2 && line.compare(0, 2, "  ") == 0) {
            // The name runs from the two-space indent to the next space: in "  sha256  ..." that
            // space is at 8, so 8 - 2 = 6 characters are taken. With no further space the count is
            // huge and substr stops at the end of the line. A line indented more deeply would give
            // an empty name, so descriptions must not wrap onto lines of their own.
            names.insert(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

// ---- Help ----

// Each command's help names its positionals in the usage line, in their order; optional ones
// in brackets.
TEST(ToolHelp, EveryCommandsUsageNamesItsArguments) {
    // Maps a command to what follows [OPTIONS] in its usage line, with the leading space included;
    // a command without arguments has an empty text, so that nothing stands between [OPTIONS] and
    // the line end.
    const std::map<std::string, std::string> usages = {
        {"automation-send", " port command [wait]"},
        {"canonize-url", " url"},
        {"check-email", " text"},
        {"check-jid", " text"},
        {"check-phone", " text"},
        {"check-sip", " text"},
        {"check-sip-dtmf", " text"},
        {"classify", " names..."},
        {"cmdline-value", " command-line name"},
        {"decode-url", " text"},
        {"device-cmd", " command-line"},
        {"dump-registry", " key-path"},
        {"encode-url", " text"},
        {"error-text", " code"},
        {"escape-jid", " text"},
        {"escape-xml", " text"},
        {"extract-parameter", " command-line name"},
        {"file-uri-to-path", " text"},
        {"fips-mode", ""},
        {"fit-text", " width text [size]"},
        {"folders", ""},
        {"history-file", " name"},
        {"hostname", " url"},
        {"jid-node", " text"},
        {"locale", " langid"},
        {"mask", " text"},
        {"migrate-config", " folder"},
        {"parse-options", " command-line"},
        {"process-ids", " name"},
        {"register-protocol", " scheme description"},
        {"sha256", " text"},
        {"system-info", ""},
        {"time-now", ""},
        {"unescape-jid", " text"},
        {"unregister-protocol", " scheme"},
    };
    // Compared as whole sets, so the table and the help must agree both ways: a new command fails
    // here until it gets a row, and a row for a removed command fails as well.
    std::set<std::string> named;
    for (auto const& usage : usages) named.insert(usage.first);
    EXPECT_EQ(named, listedCommands()) << "a command without its usage here, or one the tool does not list";

    for (auto const& usage : usages) {
        for (const wchar_t* help : {L"--help", L"-h"}) {
            Words words = {utf16(usage.first), help};
            testsupport::ChildRun run = runTool(words);
            EXPECT_EQ(0u, run.exitCode) << describe(words);
            // The line feed at the end is part of the search. Without it an argument the tool
            // shows in addition to those of the table would go unnoticed.
            std::string line = "Usage: orvani-tool " + usage.first + " [OPTIONS]" + usage.second + "\n";
            EXPECT_NE(std::string::npos, run.output.find(line)) << describe(words) << "\n" << run.output;
            EXPECT_EQ("", run.errors) << describe(words);
        }
    }
}

// ---- Wrong usage ----

struct BadNumber {
    // The words after the program name, without --json, which the test adds to a copy. The first
    // one is the command, needed again for the help run and for the "command" member.
    Words words;
    // The argument's name as both the error message and the command's help must spell it.
    const char* argument;
    const char* range;  // as the command's help shows it
};

// A word that is no number of the argument's range is wrong usage: exit code 2 before the
// command runs, an error naming the argument, and with --json the same as one object.
TEST(ToolUsage, ABadNumberIsWrongUsage) {
    // Besides plain words, the rows take values next to the limits: 0x10000 is 65536, one above
    // 65535, and 0x100000000 is one above 4294967295. Where the range starts at 1, a 0 is tried.
    // An empty word and digits followed by letters, as in 12abc, must be refused and not read as 0
    // or 12.
    const BadNumber cases[] = {
        {{L"locale", L"banana"}, "langid", "[0 - 65535]"},
        {{L"locale", L"0x10000"}, "langid", "[0 - 65535]"},
        {{L"locale", L"-1"}, "langid", "[0 - 65535]"},
        {{L"locale", L""}, "langid", "[0 - 65535]"},
        {{L"locale", L"12abc"}, "langid", "[0 - 65535]"},
        {{L"error-text", L"banana"}, "code", "[0 - 4294967295]"},
        {{L"error-text", L"0x100000000"}, "code", "[0 - 4294967295]"},
        {{L"error-text", L"-5"}, "code", "[0 - 4294967295]"},
        {{L"error-text", L"1.5"}, "code", "[0 - 4294967295]"},
        {{L"fit-text", L"hello world", L"fifty"}, "width", "[1 - 32767]"},
        {{L"fit-text", L"0", L"text"}, "width", "[1 - 32767]"},
        {{L"fit-text", L"100", L"text", L"big"}, "size", "[1 - 1000]"},
        {{L"fit-text", L"100", L"text", L"0"}, "size", "[1 - 1000]"},
        {{L"automation-send", L"banana", L"hello"}, "port", "[1 - 65535]"},
        {{L"automation-send", L"0", L"hello"}, "port", "[1 - 65535]"},
        {{L"automation-send", L"65536", L"hello"}, "port", "[1 - 65535]"},
        {{L"automation-send", L"9", L"hello", L"soon"}, "wait", "[1 - 600000]"},
        {{L"automation-send", L"9", L"hello", L"0"}, "wait", "[1 - 600000]"},
    };
    for (BadNumber const& c : cases) {
        testsupport::ChildRun run = runTool(c.words);
        EXPECT_EQ(2u, run.exitCode) << describe(c.words);
        EXPECT_EQ("", run.output) << describe(c.words);
        EXPECT_NE(std::string::npos, run.errors.find(c.argument)) << describe(c.words) << ": " << run.errors;

        Words json = c.words;
        json.insert(json.begin(), L"--json");
        Json answer = jsonAnswer(json, runTool(json));
        // jsonAnswer has already reported why there is no answer, so the loop goes on with the
        // next case instead of comparing members of a null value.
        if (answer.is_null()) continue;
        EXPECT_EQ(utf8(c.words[0]), answer["command"]);
        EXPECT_EQ(2, answer["exitCode"]);
        EXPECT_EQ(Json::array(), answer["output"]) << describe(json);
        EXPECT_EQ(Json::object(), answer["fields"]) << describe(json);
        // Fatal because the next check reads the first error, which an empty array does not have.
        ASSERT_EQ(1u, answer["errors"].size()) << describe(json);
        EXPECT_NE(std::string::npos, answer["errors"][0].get<std::string>().find(c.argument))
            << describe(json);

        testsupport::ChildRun help = runTool({c.words[0], L"--help"});
        // The space after the name keeps a longer word that merely begins with it from matching.
        // Together with the range this ties the table to the help text, so a limit changed in the
        // tool has to be changed here too.
        EXPECT_NE(std::string::npos, help.output.find(std::string(c.argument) + " ")) << help.output;
        EXPECT_NE(std::string::npos, help.output.find(c.range)) << describe(c.words) << "\n" << help.output;
    }
}

// Too few or too many words, no command, an unknown command: exit code 2, nothing on standard
// output but the JSON answer.
TEST(ToolUsage, AWrongCountOfWordsIsWrongUsage) {
    // Commands without arguments get a word too many, others get one too few or too many; the
    // empty row runs the tool with no words at all, and with --json as its single word in the
    // second run.
    const Words cases[] = {
        {L"time-now", L"ignored"},
        {L"system-info", L"x"},
        {L"folders", L"x"},
        {L"fips-mode", L"extra"},
        {L"escape-jid"},
        {L"escape-jid", L"a", L"b"},
        {L"classify"},
        {L"cmdline-value", L"app.exe"},
        {L"fit-text", L"100"},
        {L"automation-send", L"9", L"hello", L"100", L"more"},
        {},
        {L"no-such-command"},
        {L"--no-such-option"},
    };
    for (Words const& words : cases) {
        testsupport::ChildRun run = runTool(words);
        EXPECT_EQ(2u, run.exitCode) << describe(words);
        EXPECT_EQ("", run.output) << describe(words);
        EXPECT_NE("", run.errors) << describe(words);

        Words json = words;
        json.insert(json.begin(), L"--json");
        testsupport::ChildRun jsonRun = runTool(json);
        EXPECT_EQ(2u, jsonRun.exitCode) << describe(json);
        // Parsed here directly instead of through jsonAnswer, so this test looks just at the exit
        // code and the errors. Text that is no JSON gives a discarded value, which is no object
        // either, and the ASSERT below catches both.
        Json answer = Json::parse(jsonRun.output, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << describe(json) << ": " << jsonRun.output;
        EXPECT_EQ(2, answer["exitCode"]) << describe(json);
        EXPECT_FALSE(answer["errors"].empty()) << describe(json);
    }
    // The additional word must not hide the real cause: the message has to name the unknown
    // command and not complain about the count of words.
    testsupport::ChildRun unknown = runTool({L"no-such-command", L"x"});
    EXPECT_NE(std::string::npos, unknown.errors.find("unknown command: no-such-command")) << unknown.errors;
}

// ---- JSON answers ----

// A UDP listener on 127.0.0.1 that answers each datagram with "pong " and its text, or stays
// silent; its thread ends with it.
class Listener {
public:
    // The thread starts in the body, after the members it uses have been initialized. With port 0
    // there is nothing to serve, so no thread starts; the test checks port() before it uses the
    // listener.
    explicit Listener(bool answers) : answers_(answers) {
        if (peer_.port() != 0) thread_ = std::thread([this] { serve(); });
    }
    ~Listener() {
        // The flag is set before the join, or the join would wait for a loop that does not end.
        // The join itself is needed because destroying a joinable std::thread ends the process,
        // and because the thread still uses the members.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The thread works on this very object through the captured pointer, so the object can be
    // neither copied nor moved.
    Listener(Listener const&) = delete;
    Listener& operator=(Listener const&) = delete;

    unsigned short port() const { return peer_.port(); }

private:
    void serve() {
        while (!stop_) {
            sockaddr_in sender{};
            // Empty when nothing was received; the loop then goes round and looks at stop_ again.
            // The sender's address is filled in here so that the reply goes back to the port the
            // datagram came from.
            const std::optional<std::string> text = peer_.tryReceive(&sender);
            if (text && answers_) peer_.sendTo(sender, "pong " + *text);
        }
    }

    // Set before the thread starts and not changed after that, so the thread reads it without a
    // lock.
    bool answers_;
    const testsupport::UdpPeer peer_{100};  // polls, so that the thread sees its end
    // Written by the thread that destroys the listener and read by the serving thread, hence
    // atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A key of the test's own under HKEY_CURRENT_USER with one value, removed afterwards.
class OwnKey {
public:
    // The process id keeps test processes that run at the same time apart. Within one process the
    // path is the same for each object, so two of them must not exist together: the first to go
    // would delete the key of the other.
    OwnKey() : path_(L"Software\\OrvaniUtilsTests\\tool_test-" + std::to_wstring(GetCurrentProcessId())) {
        orvaniutils::win::RegKey key;
        // The checks are not fatal because a constructor cannot use ASSERT_ macros; if the key
        // cannot be made, the failure is recorded here and the tests that use it go on.
        EXPECT_EQ(ERROR_SUCCESS, key.create(HKEY_CURRENT_USER, path_.c_str(), KEY_ALL_ACCESS));
        EXPECT_EQ(ERROR_SUCCESS, key.writeString(L"Server", L"cucm.example.test"));
    }
    ~OwnKey() {
        // RegDeleteKeyW refuses a key that has subkeys, so the tree goes first, along with subkeys
        // a test has put below it. The results are ignored, so a key that is already gone is no
        // failure.
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()), RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
    }
    OwnKey(OwnKey const&) = delete;
    OwnKey& operator=(OwnKey const&) = delete;

    // The path has no root in front. The registry calls take HKEY_CURRENT_USER separately, and
    // dump-registry gets the path just like this.
    std::wstring const& path() const { return path_; }

private:
    std::wstring path_;
};

struct JsonCase {
    // Without --json, which the loop puts in front; the first word is the command, which is also
    // counted as covered.
    Words words;
    // A negative number accepts either outcome, for a command whose result depends on the machine;
    // its check then looks at the exit code itself.
    int exitCode;
    // Gets answer["fields"] and the whole answer, for checks that also look at the lines or the
    // errors. An empty function is skipped.
    std::function<void(Json const& fields, Json const& answer)> check;
};

// The fields are exactly these.
std::function<void(Json const&, Json const&)> fieldsAre(Json expected) {
    // The expected value is captured by copy because the returned function runs long after this
    // call has ended. Whole objects are compared, so an additional field fails as well as a
    // missing one.
    return [expected](Json const& fields, Json const&) { EXPECT_EQ(expected, fields); };
}

// The answer of a command of one text: that text as the only line and the one field.
std::function<void(Json const&, Json const&)> answers(std::string const& name, std::string const& value) {
    return [name, value](Json const& fields, Json const& answer) {
        // A braced list of name and value pairs becomes a JSON object; Json::array in the next
        // check makes sure that the single line is compared as an array.
        EXPECT_EQ(Json({{name, value}}), fields);
        EXPECT_EQ(Json::array({value}), answer["output"]);
    };
}

// The answer of a check: "valid" or "invalid", and the field as a boolean.
std::function<void(Json const&, Json const&)> checked(bool valid) {
    return [valid](Json const& fields, Json const& answer) {
        // The field must be a JSON boolean: the text "valid" or "true" in its place would not
        // compare equal.
        EXPECT_EQ(Json({{"valid", valid}}), fields);
        EXPECT_EQ(Json::array({valid ? "valid" : "invalid"}), answer["output"]);
    };
}

bool isString(Json const& fields, const char* name) {
    // contains has to come first: on a const object, operator[] with a name that is not there is
    // undefined behavior in the JSON library.
    return fields.contains(name) && fields[name].is_string();
}

// Expected texts such as system error messages differ from machine to machine, so they are asked
// of the library in this process and brought into the form the JSON answer is compared in.
std::string libraryText(std::wstring const& text) { return orvaniutils::toString(text); }

// Every command answers --json with one object: its exit code, its lines, and its named
// results in "fields", typed (numbers and yes-no answers are JSON numbers and booleans).
TEST(ToolJson, EveryCommandAnswersOneObjectWithItsNamedResults) {
    Listener answering(true), silent(false);
    // Without a port the automation-send rows would send to port 0, which the tool refuses as
    // wrong usage, so the test stops here.
    ASSERT_NE(0, answering.port());
    ASSERT_NE(0, silent.port());
    OwnKey key;
    testsupport::TempDir config, noOldStore;
    // An old store of both kinds: the settings of the second win, the password stays hidden.
    testsupport::writeFile(config.file(L"userData.properties"),
                           "# settings of an older release\nServerAddress : cucm.example.test\n"
                           "ConnectionPassword : not-for-the-screen\nShowContactPictures : TRUE\n");
    // ServerAddress stands in both files with different values, which shows which one is taken,
    // while PresenceServer is in this one alone. Lines here carry a type between name and value,
    // those of the other file do not.
    testsupport::writeFile(config.file(L"configData.properties"),
                           "ServerAddress : string : cucm2.example.test\nPresenceServer : string : KSP\n");

    // The rows run in this order, and migrate-config needs it: the first run on config creates the
    // store that the later run finds. Some rows pin edge cases. With /b:2 and /b:3 in
    // parse-options the first value stays. The position 2 of extract-parameter is the offset of
    // -uri after two spaces. The path /a/./b/../c%20d shrinks to /a/c d. A text of ten digits is
    // masked with eight asterisks between its first and last three, so their number does not give
    // away the length.
    const JsonCase cases[] = {
        {{L"automation-send", std::to_wstring(answering.port()), L"hello", L"500"},
         0,
         fieldsAre({{"answers", {"pong hello"}}})},
        {{L"automation-send", std::to_wstring(silent.port()), L"hello", L"200"},
         1,
         fieldsAre({{"answers", Json::array()}})},
        {{L"canonize-url", L"http://example.com/a/./b/../c%20d"},
         0,
         answers("canonical", "http://example.com/a/c d")},
        {{L"canonize-url", L"http://h/" + std::wstring(3000, L'a')}, 1, fieldsAre(Json::object())},
        {{L"check-email", L"someone@example.com"}, 0, checked(true)},
        {{L"check-email", L"someone@example"}, 1, checked(false)},
        {{L"check-jid", L"john@example.com"}, 0, checked(true)},
        {{L"check-phone", L"+1 (555) 0100"}, 0, checked(true)},
        {{L"check-phone", L"call me"}, 1, checked(false)},
        {{L"check-sip", L"sip:alice@example.com"}, 0, checked(true)},
        {{L"check-sip-dtmf", L"alice@example.com,,123#"}, 0, checked(true)},
        {{L"classify", L"photo.JPG", L"a.PS1"},
         0,
         fieldsAre({{"files",
                     {{{"name", "photo.JPG"},
                       {"type", "Image"},
                       {"mime", "image/jpeg"},
                       {"image", true},
                       {"open", true}},
                      {{"name", "a.PS1"},
                       {"type", "Unknown"},
                       {"mime", "text/plain"},
                       {"image", false},
                       {"open", false}}}}})},
        {{L"cmdline-value", L"app.exe /OPT \"two words\"", L"/opt"}, 0, answers("value", "two words")},
        {{L"decode-url", L"caf%C3%A9"}, 0, answers("decoded", "caf\xC3\xA9")},
        // Invalid UTF-8 comes out as U+FFFD: one for each maximal invalid sequence.
        {{L"decode-url", L"%FF%FE"}, 0, answers("decoded", "\xEF\xBF\xBD\xEF\xBF\xBD")},
        {{L"decode-url", L"%E2%82x%C3"}, 0, answers("decoded", "\xEF\xBF\xBDx\xEF\xBF\xBD")},
        {{L"device-cmd", L"device_cmd_child.exe print 4d616b65720d0a4f7276616e69202020200d0d0a"},
         0,
         fieldsAre({{"result", 0}, {"line", "Orvani"}})},
        {{L"device-cmd", L"device_cmd_child.exe sleep 0"},
         1,
         [](Json const& fields, Json const&) {
             // The value of a failed result is left open, since the row demands just that it is a
             // number other than 0; the line must be missing altogether instead of being empty.
             EXPECT_TRUE(fields["result"].is_number_integer() && fields["result"] != 0) << fields;
             EXPECT_FALSE(fields.contains("line"));
         }},
        {{L"dump-registry", key.path()},
         0,
         answers("tree", libraryText(orvaniutils::RegistryUtils::queryKeyforSubKeysAndValues(key.path())))},
        {{L"encode-url", L"http://host/a b{c}"}, 0, answers("encoded", "http://host/a%20b%7Bc%7D")},
        {{L"error-text", L"5"},
         0,
         fieldsAre({{"code", 5}, {"message", libraryText(orvaniutils::errorCodeAsString(5))}})},
        {{L"error-text", L"0x80070005"},
         0,
         fieldsAre(
             {{"code", 0x80070005u}, {"message", libraryText(orvaniutils::errorCodeAsString(0x80070005u))}})},
        {{L"escape-jid", L"john doe's@example.com"}, 0, answers("escaped", "john\\20doe\\27s@example.com")},
        {{L"escape-xml", L"a<b & c>"}, 0, answers("escaped", "a&lt;b &amp; c&gt;")},
        {{L"extract-parameter", L"  -uri tel:+1 555 0100", L"-uri"},
         0,
         fieldsAre({{"position", 2}, {"value", "tel:+1 555 0100"}})},
        {{L"extract-parameter", L"app.exe -uri x", L"-uri"}, 1, fieldsAre(Json::object())},
        {{L"file-uri-to-path", L"file:///C:/My%20Files/a%7B1%7D.txt"},
         0,
         answers("path", "C:\\My Files\\a{1}.txt")},
        {{L"fips-mode"},
         -1,
         [](Json const& fields, Json const& answer) {
             // An ASSERT in a check leaves this function alone, so the loop goes on with the next
             // command.
             ASSERT_TRUE(fields["demanded"].is_object()) << fields;
             EXPECT_TRUE(fields["demanded"]["fips"].is_boolean() && fields["demanded"]["cc"].is_boolean())
                 << fields;
             // Whether this succeeds depends on the machine, hence the row's -1. Both outcomes are
             // fixed, though: with 0 there is an "inForce" object of two booleans, otherwise the
             // code is 1, the field is missing and an error says something.
             if (answer["exitCode"] == 0) {
                 EXPECT_TRUE(fields["inForce"]["fips"].is_boolean() && fields["inForce"]["cc"].is_boolean())
                     << fields;
             } else {
                 EXPECT_EQ(1, answer["exitCode"]);
                 EXPECT_FALSE(fields.contains("inForce"));
                 EXPECT_FALSE(answer["errors"].empty());
             }
         }},
        {{L"fit-text", L"100", L"hello wonderful world of text"},
         0,
         [](Json const& fields, Json const&) {
             // The reported width is greater than the 100 that was asked for, so the text has to
             // be shortened or broken. The ellipsis may cut inside a word, as in "hello wonde...",
             // while the lines break at spaces and keep words whole.
             EXPECT_TRUE(fields["width"].is_number_integer() && fields["width"] > 100) << fields;
             EXPECT_EQ("hello wonde...", fields["ellipsis"]);
             EXPECT_EQ(Json({"hello", "wonderful", "world of text"}), fields["lines"]);
         }},
        {{L"folders"},
         0,
         [](Json const& fields, Json const&) {
             // The count is exact, so a folder added to the command's answer has to be added here
             // too. The paths depend on the user and the machine; three of them are compared with
             // what the library returns in this process.
             EXPECT_EQ(21u, fields.size()) << fields;
             for (auto const& entry : fields.items()) EXPECT_TRUE(entry.value().is_string()) << entry.key();
             EXPECT_EQ(orvaniutils::FileUtils::getConfigDirectory(), fields["config"]);
             EXPECT_EQ(orvaniutils::FileUtils::getLogDirectory(), fields["logs"]);
             EXPECT_EQ(libraryText(orvaniutils::FileUtils::getUserTempDirectory()), fields["temporary"]);
         }},
        {{L"history-file", L"CON"}, 0, answers("file", orvaniutils::FileUtils::getHistoryFileName("CON"))},
        {{L"hostname", L"https://user@host.example:8443/path"},
         0,
         answers("hostname", "user@host.example:8443")},
        {{L"jid-node", L"john\\20doe@example.com"}, 0, answers("node", "john\\20doe")},
        {{L"locale", L"0x0809"},
         0,
         [](Json const& fields, Json const&) {
             // The argument was hexadecimal, the field is a plain JSON number: 0x0809 is 2057.
             EXPECT_EQ(0x0809, fields["langId"]);
             EXPECT_EQ("en-GB", fields["windowsLocale"]);
             EXPECT_EQ(libraryText(orvaniutils::langIdToLocale(0x0809)), fields["locale"]);
             EXPECT_EQ(false, fields["rightToLeft"]);
             for (const char* name :
                  {"locale", "languageFile", "cloudFormatLocale", "windowsLocale", "nativeName"})
                 EXPECT_TRUE(isString(fields, name)) << name;
         }},
        {{L"locale", L"1037"},
         0,
         [](Json const& fields, Json const&) { EXPECT_EQ(true, fields["rightToLeft"]) << fields; }},
        {{L"mask", L"0123456789"}, 0, answers("masked", "012********789")},
        {{L"migrate-config", config.path()},
         0,
         [&config](Json const& fields, Json const& answer) {
             // The store is written into the migrated folder itself, and its full path appears
             // both as the field and in the first line of the output.
             std::string store = config.pathUtf8() + "\\orvaniLocalConfig.xml";
             EXPECT_EQ(Json({{"store", store}}), fields);
             // The settings of both files come out sorted by name and not in file order:
             // ServerAddress stands first in userData.properties but third here. Its value is the
             // one from configData.properties.
             EXPECT_EQ(
                 Json::array({"migrated into " + store, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                              "<Orvani>", " <userConfig name=\"ConnectionPassword\" value=\"*******\"/>",
                              " <userConfig name=\"PresenceServer\" value=\"KSP\"/>",
                              " <userConfig name=\"ServerAddress\" value=\"cucm2.example.test\"/>",
                              " <userConfig name=\"ShowContactPictures\" value=\"TRUE\"/>", "</Orvani>"}),
                 answer["output"]);
             // Searches the whole answer as text, so the password may not turn up in a field, a
             // line or an error either.
             EXPECT_EQ(std::string::npos, answer.dump().find("not-for-the-screen"));
         }},
        {{L"migrate-config", noOldStore.path()}, 1, fieldsAre(Json::object())},
        // Once migrated, the store is current: nothing more to do.
        {{L"migrate-config", config.path()}, 1, fieldsAre(Json::object())},
        {{L"parse-options", L"app.exe /b:2 /a \"x y\" /b:3"},
         0,
         fieldsAre({{"options", {{"/a", "x y"}, {"/b", "2"}}}})},
        {{L"process-ids", L"orvani-tool.exe"},
         0,
         [](Json const& fields, Json const&) {
             // The child that answers is itself a running orvani-tool.exe, so the list holds at
             // least one process.
             ASSERT_TRUE(fields["processes"].is_array() && !fields["processes"].empty()) << fields;
             for (Json const& process : fields["processes"]) {
                 EXPECT_TRUE(process["id"].is_number_unsigned()) << process;
                 std::string executable = process["executable"].get<std::string>();
                 // Keeps what follows the last backslash, since the folder depends on where the
                 // tool was built. Without a backslash rfind gives npos, and npos + 1 is 0, so the
                 // whole text is compared.
                 EXPECT_EQ("orvani-tool.exe", executable.substr(executable.rfind('\\') + 1)) << process;
             }
         }},
        {{L"process-ids", L"no-such-program.exe"}, 1, fieldsAre({{"processes", Json::array()}})},
        {{L"sha256", L"abc"},
         0,
         answers("sha256", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")},
        // Words that look like options belong to the command once its name is given.
        {{L"sha256", L"-restart"},
         0,
         answers("sha256", "A37840AC28DBB00D52746854676A20307B6D59038BBCA49281E7547E45574768")},
        {{L"system-info"},
         0,
         [](Json const& fields, Json const&) {
             for (const char* name : {"windows", "executable", "version", "browserEngine"})
                 EXPECT_TRUE(isString(fields, name)) << name;
             // Memory use, network and kind of machine vary from run to run, so just their types
             // are checked. The language is the same for this process and the child and is
             // compared by value.
             EXPECT_TRUE(fields["workingSetKB"].is_number_unsigned()) << fields;
             EXPECT_TRUE(fields["testMachine"].is_boolean() && fields["network"].is_boolean()) << fields;
             EXPECT_EQ(orvaniutils::SystemUtils::getLanguageId(), fields["language"]);
         }},
        {{L"time-now"},
         0,
         [](Json const& fields, Json const&) {
             ASSERT_TRUE(isString(fields, "time")) << fields;
             std::string time = fields["time"];
             // The shape is YYYY-MM-DDThh:mm:ssZ: ten characters of date, the T at index 10, eight
             // of time and the Z make 20.
             EXPECT_EQ(20u, time.size()) << time;
             EXPECT_EQ('T', time[10]) << time;
             EXPECT_EQ('Z', time.back()) << time;
         }},
        {{L"unescape-jid", L"john\\20doe\\27s@example.com"},
         0,
         answers("unescaped", "john doe's@example.com")},
    };

    // These two change registry keys that other programs use, so they have a test of their own
    // that saves and restores those keys. Naming them here keeps the final comparison complete.
    std::set<std::string> covered = {"register-protocol",
                                     "unregister-protocol"};  // ToolJson.RegistersAScheme
    for (JsonCase const& c : cases) {
        // Counted before the run, so a command that fails is reported for its failure and not a
        // second time as one without a case.
        covered.insert(utf8(c.words[0]));
        Words words = c.words;
        words.insert(words.begin(), L"--json");
        Json answer = jsonAnswer(words, runTool(words));
        if (answer.is_null()) continue;
        // Adds the command line and the whole answer to each failure in the rest of this round,
        // including those inside the checks, which know neither.
        SCOPED_TRACE(describe(words) + "\n" + answer.dump());
        EXPECT_EQ(utf8(c.words[0]), answer["command"]);
        if (c.exitCode >= 0) {
            EXPECT_EQ(c.exitCode, answer["exitCode"]);
        }
        // A check's "invalid" is its answer, not an error.
        if (answer["exitCode"] != 0 && !answer["fields"].contains("valid")) {
            EXPECT_FALSE(answer["errors"].empty());
        }
        if (c.check) c.check(answer["fields"], answer);
    }
    // Equal sets again: a command added to the tool fails here until it has a row above, or a test
    // of its own and an entry in covered.
    EXPECT_EQ(listedCommands(), covered) << "every command has a JSON case here";
}

// --json right after the command's name is the tool's too; after "--" it is the command's text.
TEST(ToolJson, TheOptionMayFollowTheCommandsName) {
    // check-email takes one text, so if --json were read as text here there would be two, and the
    // run would end as wrong usage with empty fields.
    Words afterName = {L"check-email", L"--json", L"someone@example.com"};
    Json answer = jsonAnswer(afterName, runTool(afterName));
    EXPECT_EQ(Json({{"valid", true}}), answer["fields"]);

    // The first --json selects the form of the answer, the one after -- is the text to hash. The
    // expected value is the hash of those six characters, so a mix-up of the two shows.
    Words marked = {L"sha256", L"--json", L"--", L"--json"};
    answer = jsonAnswer(marked, runTool(marked));
    EXPECT_EQ(libraryText(Sha256String(L"--json").GetString()), answer["fields"]["sha256"]);
}

// The text answer and the JSON answer show the same characters; a text the command line can
// hardly hold, and a lone surrogate in it, give a defined answer.
TEST(ToolJson, TextAndJsonAgreeOnHostileText) {
    // Rows 1 and 4 are used again by index after the loop, so new rows belong at the end. The last
    // row fills the command line up to its limit: the line with an empty text is measured, quotes
    // included, and the rest is filled with x, each of which takes one character.
    const Words cases[] = {
        {L"decode-url", L"%FF%FE%C3"},
        {L"decode-url", testsupport::repeated(std::wstring(L"%E2%82"), 5000)},
        {L"escape-jid", L"\xD800lone@example.com"},
        {L"mask", L"\xDC00\xD800"},
        {L"sha256",
         std::wstring(
             testsupport::kMaxCommandLineLength - toolCommandLine({L"--json", L"sha256", L""}).size(), L'x')},
    };
    for (Words const& words : cases) {
        testsupport::ChildRun text = runTool(words);
        // Some of these command lines are very long, so the message shows their first 80
        // characters.
        EXPECT_EQ(0u, text.exitCode) << describe(words).substr(0, 80);
        Words json = words;
        json.insert(json.begin(), L"--json");
        Json answer = jsonAnswer(json, runTool(json));
        ASSERT_FALSE(answer.is_null()) << describe(words).substr(0, 80);
        ASSERT_EQ(1u, answer["output"].size());
        // The text run must print the JSON line's characters followed by one line feed, and
        // nothing else.
        EXPECT_EQ(answer["output"][0].get<std::string>() + "\n", text.output)
            << describe(words).substr(0, 80);
        // Valid UTF-8 both ways: the JSON parser took it, and the text converts back unchanged.
        EXPECT_EQ(text.output, utf8(utf16(text.output)));
    }
    // Agreeing with each other is not enough, as both answers could be cut short in the same way.
    // So the longest text is also compared with a hash computed here.
    Json longest = runJson({L"sha256", cases[4][1]});
    EXPECT_EQ(libraryText(Sha256String(cases[4][1].c_str()).GetString()), longest["fields"]["sha256"]);
    Json repeated = runJson(cases[1]);
    // Each %E2%82 is the start of a three-byte character that is broken off, and the two bytes
    // together give one U+FFFD. So 5000 repetitions give 5000 of them and not 10000.
    EXPECT_EQ(testsupport::repeated("\xEF\xBF\xBD", 5000), repeated["fields"]["decoded"]);
}

// Registering touches the client's shared keys too: they are put back as they were.
TEST(ToolJson, RegistersAndUnregistersAScheme) {
    // The process id keeps the scheme apart from those of other test processes and from schemes
    // that are really registered.
    const std::wstring scheme = L"orvani-tooljson" + std::to_wstring(GetCurrentProcessId());
    const std::vector<std::pair<HKEY, std::wstring>> touched = {
        {HKEY_CURRENT_USER, L"Software\\Classes\\" + scheme},
        {HKEY_CURRENT_USER, L"Software\\Classes\\ZenloOrvaniTEL"},
        {HKEY_CURRENT_USER, L"Software\\Zenlo Systems, Inc.\\Zenlo Orvani"},
        {HKEY_CURRENT_USER, L"Software\\RegisteredApplications"},
        {HKEY_LOCAL_MACHINE, L"Software\\Classes\\" + scheme},
    };
    std::vector<registrytest::Snapshot> saved;
    // Taken before the first run. saved[i] belongs to touched[i], and the restoring loop relies on
    // the two having the same order.
    for (auto const& key : touched) saved.push_back(registrytest::capture(key.first, key.second));

    // The three runs keep their answers, and no ASSERT stands between them and the restoring loop.
    // A fatal check here would leave the test early and the registry changed.
    Json registered = runJson({L"register-protocol", scheme, L"URL:Tool test"});
    Json unregistered = runJson({L"unregister-protocol", scheme});
    // A backslash separates key names in a registry path, so such a scheme would name a key inside
    // another one. It is refused when the command runs, with exit code 1, and not as wrong usage
    // with 2.
    Json refused = runJson({L"register-protocol", L"orvani\\tooljson", L"x"});

    for (size_t i = 0; i < touched.size(); ++i)
        registrytest::restore(touched[i].first, touched[i].second, saved[i]);

    ASSERT_FALSE(registered.is_null());
    EXPECT_EQ(0, registered["exitCode"]) << registered;
    std::string command = registered["fields"]["command"];
    // The search starts inside the quoted path, because the folder varies; the closing quote
    // before -URI is part of it, as a path with spaces depends on it.
    EXPECT_NE(std::string::npos, command.find("orvani-tool.exe\" -URI %1")) << command;
    ASSERT_FALSE(unregistered.is_null());
    EXPECT_EQ(Json({{"removed", true}}), unregistered["fields"]);
    ASSERT_FALSE(refused.is_null());
    EXPECT_EQ(1, refused["exitCode"]);
    EXPECT_EQ(Json::object(), refused["fields"]);
}

// ---- In shell scripts ----

// Lines end in LF alone: x=$(orvani-tool escape-jid ...) holds the answer and nothing more.
TEST(ToolScripts, LinesEndInLfAlone) {
    testsupport::ChildRun answer = runTool({L"escape-jid", L"a b@example.com"});
    EXPECT_EQ(0u, answer.exitCode);
    EXPECT_EQ("a\\20b@example.com\n", answer.output);
    // One run for each kind of output: help, a plain answer, an error and a JSON answer.
    const Words others[] = {
        {L"--help"}, {L"locale", L"1033"}, {L"no-such-command"}, {L"--json", L"mask", L"x"}};
    for (Words const& words : others) {
        testsupport::ChildRun run = runTool(words);
        // A run that prints nothing would pass the search for a carriage return without having
        // shown anything.
        EXPECT_NE("", run.output + run.errors) << describe(words);
        EXPECT_EQ(std::string::npos, (run.output + run.errors).find('\r')) << describe(words);
    }
}

// Numbers are decimal, or hexadecimal after 0x: a leading 0 is no octal prefix. A word that is
// no number is called so, one out of range gets the range.
TEST(ToolScripts, NumbersAreDecimalOrHexadecimal) {
    // In octal 010 would be 8, so the 10 shows that the leading 0 is ignored. The prefix works
    // with either case of the x, and 0xFFFF is the highest value the range allows.
    const std::pair<const wchar_t*, int> read[] = {{L"010", 10},    {L"0x0A", 10}, {L"0X1f", 31},
                                                   {L"2057", 2057}, {L"00", 0},    {L"0xFFFF", 0xFFFF}};
    for (auto const& c : read) {
        Json answer = runJson({L"locale", c.first});
        EXPECT_EQ(c.second, answer["fields"]["langId"]) << utf8(c.first);
    }
    // The first four are not written as numbers the tool accepts, which includes a plus sign and a
    // binary prefix. The other three are, and however large they are, the message names the range
    // and does not call them no number.
    const std::pair<const wchar_t*, const char*> refused[] = {
        {L"abc", "abc is not a number"},
        {L"0x", "0x is not a number"},
        {L"0b11", "0b11 is not a number"},
        {L"+5", "+5 is not a number"},
        {L"65536", "65536 is not in [0 - 65535]"},
        {L"99999999999999999999999", "99999999999999999999999 is not in [0 - 65535]"},
        {L"0x10000000000000000", "0x10000000000000000 is not in [0 - 65535]"},
    };
    for (auto const& c : refused) {
        testsupport::ChildRun run = runTool({L"locale", c.first});
        EXPECT_EQ(2u, run.exitCode) << utf8(c.first);
        // The argument's name and the message are searched as one text, so the error must put the
        // two together.
        EXPECT_NE(std::string::npos, run.errors.find(std::string("langid: ") + c.second)) << run.errors;
    }
}

// A check answers with its exit code too, as its help says: if orvani-tool check-email ...
TEST(ToolScripts, ChecksAnswerWithTheirExitCode) {
    testsupport::ChildRun valid = runTool({L"check-email", L"someone@example.com"});
    EXPECT_EQ(0u, valid.exitCode);
    EXPECT_EQ("valid\n", valid.output);
    testsupport::ChildRun invalid = runTool({L"check-email", L"a@b"});
    // An invalid text gives 1 while wrong usage gives 2, so a script can tell the two apart.
    // Standard error stays empty because "invalid" is the answer.
    EXPECT_EQ(1u, invalid.exitCode);
    EXPECT_EQ("invalid\n", invalid.output);
    EXPECT_EQ("", invalid.errors);
    for (const wchar_t* check :
         {L"check-email", L"check-jid", L"check-phone", L"check-sip", L"check-sip-dtmf"}) {
        testsupport::ChildRun help = runTool({check, L"--help"});
        EXPECT_NE(std::string::npos, help.output.find("1 when invalid")) << help.output;
    }
}

// A key that is not there is a failure that says so, not an empty tree.
TEST(ToolScripts, DumpingAKeyThatIsNotThereFails) {
    OwnKey key;
    // The parent key exists, so just the last part of the path is missing. The message shows the
    // path with HKEY_CURRENT_USER in front, although the words name no root.
    Words words = {L"dump-registry", key.path() + L"\\no such key"};
    testsupport::ChildRun run = runTool(words);
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ("", run.output);
    EXPECT_NE(std::string::npos, run.errors.find("no such key: HKEY_CURRENT_USER\\" + utf8(words[1])))
        << run.errors;
}

// migrate-config says which of its cases kept it from migrating, and names the folder.
TEST(ToolScripts, MigrateConfigSaysWhyNothingWasMigrated) {
    // One folder for each reason: current holds a new store beside an old one, noOldStore is
    // empty, and noSetting has an old file with nothing but a comment and a blank line.
    testsupport::TempDir current, noOldStore, noSetting;
    testsupport::writeFile(current.file(L"orvaniLocalConfig.xml"), "<Orvani/>\n");
    testsupport::writeFile(current.file(L"userData.properties"), "ServerAddress : a.example.test\n");
    testsupport::writeFile(noSetting.file(L"userData.properties"), "# only a comment\n\n");
    // The current store is checked before the old one, so the setting in current's
    // userData.properties does not matter. The last two rows give a path that does not exist and
    // the path of a file; both count as no folder.
    const std::pair<std::wstring, std::string> cases[] = {
        {current.path(), "nothing to migrate: " + current.pathUtf8() +
                             " already holds the current store orvaniLocalConfig.xml"},
        {noOldStore.path(), "nothing to migrate: " + noOldStore.pathUtf8() +
                                " holds neither userData.properties nor configData.properties"},
        {noSetting.path(),
         "nothing to migrate: the old store in " + noSetting.pathUtf8() + " holds no setting"},
        {noOldStore.file(L"missing"), "no such folder: " + utf8(noOldStore.file(L"missing"))},
        {current.file(L"orvaniLocalConfig.xml"),
         "no such folder: " + utf8(current.file(L"orvaniLocalConfig.xml"))},
    };
    for (auto const& c : cases) {
        Words words = {L"migrate-config", c.first};
        testsupport::ChildRun run = runTool(words);
        EXPECT_EQ(1u, run.exitCode) << describe(words);
        EXPECT_EQ("", run.output) << describe(words);
        // Position 0 means that the error output begins with this message; a find that merely
        // succeeds would accept it behind other text.
        EXPECT_EQ(0u, run.errors.find(c.second)) << describe(words) << "\n" << run.errors;
    }
    // An attempt that finds no setting must not leave an empty store behind, since that would make
    // later runs report the folder as already current.
    EXPECT_FALSE(testsupport::fileExists(noSetting.file(L"orvaniLocalConfig.xml")));
}

// --json answers help and the version as one object too; --version is the library's version
// from its DLL's version resource, which system-info shows as well.
TEST(ToolScripts, HelpAndVersionAnswerJsonToo) {
    // Neither order names a command, so "command" has to be null in both. Words is spelled out for
    // the elements because the loop could not deduce a type from bare braces.
    for (Words const& words : {Words{L"--json", L"--help"}, Words{L"--help", L"--json"}}) {
        Json answer = jsonAnswer(words, runTool(words));
        ASSERT_FALSE(answer.is_null());
        EXPECT_EQ(0, answer["exitCode"]);
        EXPECT_TRUE(answer["command"].is_null()) << answer;
        // The help is an array of lines; dump turns it into one text, so the search does not
        // depend on which line holds the words.
        EXPECT_NE(std::string::npos, answer["output"].dump().find("Usage: orvani-tool [OPTIONS]")) << answer;
        EXPECT_NE(std::string::npos, answer["output"].dump().find("check-email")) << answer;
    }
    Words commandHelp = {L"--json", L"check-email", L"--help"};
    Json answer = jsonAnswer(commandHelp, runTool(commandHelp));
    // With a command's name before --help the answer does carry the command, and the usage line is
    // that of the command.
    EXPECT_EQ("check-email", answer["command"]);
    EXPECT_NE(std::string::npos,
              answer["output"].dump().find("Usage: orvani-tool check-email [OPTIONS] text"))
        << answer;

    testsupport::ChildRun version = runTool({L"--version"});
    EXPECT_EQ(0u, version.exitCode);
    EXPECT_EQ(std::string(ORVANI_FILE_VERSION_TEXT) + "\n", version.output);
    Json versionAnswer = runJson({L"--version"});
    EXPECT_EQ(Json({{"version", ORVANI_FILE_VERSION_TEXT}}), versionAnswer["fields"]);
    EXPECT_EQ(ORVANI_FILE_VERSION_TEXT, runJson({L"system-info"})["fields"]["version"]);
}

// A path is the exact UTF-16 text the tool was given, and so is a command line it runs. A lone
// surrogate, which the parser can only see as U+FFFD, is wrong usage: the folder, key or
// program of the U+FFFD name is another one.
TEST(ToolScripts, APathWithALoneSurrogateIsRefusedNotReplaced) {
    testsupport::TempDir parent;
    // The folder that the name would turn into if the lone surrogate were replaced by U+FFFD. It
    // really exists and holds an old store, so a tool that replaced the character would migrate it
    // and succeed instead of failing.
    const std::wstring replaced = parent.file(L"config\xFFFD");
    ASSERT_TRUE(CreateDirectoryW(replaced.c_str(), nullptr));
    testsupport::writeFile(replaced + L"\\userData.properties", "ServerAddress : a.example.test\n");
    OwnKey key;
    orvaniutils::win::RegKey replacedKey;
    // The same arrangement in the registry: the key with U+FFFD in its name exists, so dumping the
    // wrong key would end with exit code 0.
    ASSERT_EQ(ERROR_SUCCESS,
              replacedKey.create(HKEY_CURRENT_USER, (key.path() + L"\\key\xFFFD").c_str(), KEY_ALL_ACCESS));

    // Both halves are tried, a high one (D800) and a low one (DC00). The second member is the
    // argument's name as it precedes the message.
    const std::pair<Words, const char*> cases[] = {
        {{L"migrate-config", parent.file(L"config\xD800")}, "folder: "},
        {{L"migrate-config", parent.file(L"config\xDC00")}, "folder: "},
        {{L"dump-registry", key.path() + L"\\key\xD800"}, "key-path: "},
        {{L"process-ids", L"orvani-tool\xD800.exe"}, "name: "},
        {{L"device-cmd", L"device_cmd_child\xD800.exe print 41"}, "command-line: "},
    };
    for (auto const& c : cases) {
        testsupport::ChildRun run = runTool(c.first);
        EXPECT_EQ(2u, run.exitCode) << describe(c.first);
        EXPECT_EQ("", run.output) << describe(c.first);
        EXPECT_NE(std::string::npos, run.errors.find(std::string(c.second) + "holds a lone surrogate"))
            << run.errors;
        Json answer = runJson(c.first);
        EXPECT_EQ(2, answer["exitCode"]);
        EXPECT_FALSE(answer["errors"].empty());
    }
    // Shows that none of the refused runs reached the folder with the similar name. It has to
    // stand before the last check, which migrates that very folder and creates this file.
    EXPECT_FALSE(testsupport::fileExists(replaced + L"\\orvaniLocalConfig.xml"));
    // The U+FFFD names themselves are exact and work.
    EXPECT_EQ(0, runJson({L"dump-registry", key.path() + L"\\key\xFFFD"})["exitCode"]);
    EXPECT_EQ(0, runJson({L"migrate-config", replaced})["exitCode"]);
}

}  // namespace
