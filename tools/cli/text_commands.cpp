// Text, identifier, URL, time and hashing commands: each but time-now takes one text.
#include <cstdint>
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::toString;
using orvaniutils::toWideString;

using Transform = std::string (*)(std::string const& text);
using Check = bool (*)(std::string const& text);

// A command of one text whose answer is a text: the line and the field of that name.
tool::Command transform(const char* name, const char* help, const char* argument, const char* argumentHelp,
                        const char* fieldName, Transform function) {
    // The two nested functions run at different times: the outer one declares the argument when
    // the command is set up, the inner one computes when it is run. Both capture by copy, but
    // name, help and the other const char* parameters are copied as pointers, so their texts must
    // live as long as the command; the string literals in the table below do.
    return {name, help, [=](CLI::App& command) -> tool::Run {
                auto text = tool::addText(command, argument, argumentHelp);
                return [=] {
                    // The function has no way to report a failure, so whatever it returns, even an
                    // empty text, is printed and the command succeeds.
                    tool::printField(fieldName, function(*text));
                    return tool::kSuccess;
                };
            }};
}

// A command that checks one text: "valid" or "invalid", and the field "valid". "invalid" exits
// with 1, so that a script can write `if orvani-tool check-email "$address"; then`.
tool::Command check(const char* name, const char* help, const char* argumentHelp, Check function) {
    return {name, std::string(help) + " (exit code 0 when valid, 1 when invalid)",
            [=](CLI::App& command) -> tool::Run {
                auto text = tool::addText(command, "text", argumentHelp);
                return [=] {
                    bool valid = function(*text);
                    tool::print(valid ? "valid" : "invalid");
                    tool::field("valid", valid);
                    return valid ? tool::kSuccess : tool::kFailure;
                };
            }};
}

// The wrappers from here to checkSipDtmf give the library's functions the exact signature that
// Transform and Check need as plain function pointers. Where the wide form of a function is used,
// they convert the UTF-8 argument to UTF-16 and a text answer back.
std::string escapeJid(std::string const& text) {
    return toString(orvaniutils::escapeJid(toWideString(text)));
}
std::string unescapeJid(std::string const& text) {
    return toString(orvaniutils::unescapeJid(toWideString(text)));
}
std::string jidNode(std::string const& text) { return orvaniutils::getJidNode(text); }
std::string mask(std::string const& text) { return orvaniutils::maskString(text); }
std::string escapeXml(std::string const& text) {
    return toString(orvaniutils::escapeXMLCharacters(toWideString(text)));
}
std::string encodeUrl(std::string const& text) { return orvaniutils::encodeURL(text); }
std::string decodeUrl(std::string const& text) { return orvaniutils::decodeURL(text); }
std::string fileUriToPath(std::string const& text) { return orvaniutils::encodeFileUriAsPath(text); }
std::string hostname(std::string const& text) {
    std::wstring host;
    // The answer arrives through the second parameter. If nothing is stored there, host stays
    // empty and the command prints an empty name.
    orvaniutils::getHostnameFromUrl(toWideString(text), host);
    return toString(host);
}
std::string sha256(std::string const& text) {
    // The temporary wide string lives until the whole expression ends, so the pointer from c_str()
    // stays valid throughout the hashing.
    return toString(Sha256String(toWideString(text).c_str()).GetString());
}

bool checkJid(std::string const& text) { return orvaniutils::isValidJid(toWideString(text)); }
bool checkEmail(std::string const& text) { return orvaniutils::isValidEmail(text); }
bool checkPhone(std::string const& text) { return orvaniutils::isValidPhoneNumber(text); }
bool checkSip(std::string const& text) { return orvaniutils::isValidSipUri(text); }
bool checkSipDtmf(std::string const& text) { return orvaniutils::isValidSipUriWithDTMF(text); }

// Written out instead of using transform() because CanonizeUrl can refuse its input, and a refusal
// has to become an error message and a failing status. The output string is read only after it
// returned true.
tool::Run canonizeUrl(CLI::App& command) {
    auto url = tool::addText(command, "url", "the URL");
    return [url] {
        std::wstring canonical;
        if (!orvaniutils::URLUtils::CanonizeUrl(toWideString(*url), &canonical)) {
            tool::printError("not a URL the system can put in canonical form: " + *url);
            return tool::kFailure;
        }
        tool::printField("canonical", toString(canonical));
        return tool::kSuccess;
    };
}

tool::Run errorText(CLI::App& command) {
    // The range is that of a full 32-bit value, so codes with the highest bit set, such as
    // 0x80000000, are accepted as well.
    auto code = tool::addNumber<std::uint32_t>(command, "code", "the error code, decimal or 0x hexadecimal",
                                               0, 0xFFFFFFFF);
    return [code] {
        tool::printField("message", toString(orvaniutils::errorCodeAsString(*code)));
        // The code goes out as a number beside the message, so a caller who typed 0x10 finds 16
        // here.
        tool::field("code", *code);
        return tool::kSuccess;
    };
}

// Takes no argument, so there is nothing to declare on the command; the clock is read when the
// returned function runs, not when the command is set up.
tool::Run timeNow(CLI::App&) {
    return [] {
        tool::printField("time", toString(orvaniutils::TimeUtils::UTCNowInIso8601()));
        return tool::kSuccess;
    };
}

// The calls to transform() and check() run while this object is constructed, during static
// initialisation, and only build table entries; no text is handled yet. In a transform() entry the
// texts are, in order, the command's name, its help, the argument's name, the argument's help and
// the output field. The commands that take no text, can fail or add a field have functions of
// their own.
const tool::Registration registration({
    transform("escape-jid", "escape the node of an XMPP address", "text", "the address", "escaped",
              escapeJid),
    transform("unescape-jid", "undo escape-jid", "text", "the escaped address", "unescaped", unescapeJid),
    transform("jid-node", "the node of an XMPP address", "text", "the address", "node", jidNode),
    check("check-jid", "check an XMPP address", "the address", checkJid),
    check("check-email", "check an e-mail address", "the address", checkEmail),
    check("check-phone", "check a telephone number", "the number", checkPhone),
    check("check-sip", "check a SIP address", "the address", checkSip),
    check("check-sip-dtmf", "check an address with a dial suffix", "the address", checkSipDtmf),
    transform("mask", "mask the middle of a text", "text", "the text", "masked", mask),
    transform("escape-xml", "escape XML special characters", "text", "the text", "escaped", escapeXml),
    transform("encode-url", "percent-escape the characters a URL may not carry", "text", "the URL", "encoded",
              encodeUrl),
    transform("decode-url", "undo percent escapes", "text", "the URL", "decoded", decodeUrl),
    transform("file-uri-to-path", "the Windows path of a file URI", "text", "the file URI", "path",
              fileUriToPath),
    transform("hostname", "the host part of a URL", "url", "the URL", "hostname", hostname),
    {"canonize-url", "the canonical form of a URL", canonizeUrl},
    {"error-text", "the system's message for a Windows error code", errorText},
    {"time-now", "the current UTC time in ISO 8601", timeNow},
    transform("sha256", "SHA-256 of the text's UTF-8 form", "text", "the text", "sha256", sha256),
});

}  // namespace
