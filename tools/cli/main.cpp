// orvani-tool: runs one library function on the command line's text and prints the answer.
//   orvani-tool <command> <text>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::toString;

std::string yesNo(bool value) { return value ? "valid" : "invalid"; }

struct Command {
    const char* name;
    const char* help;
    std::function<std::string(std::wstring const&)> run;
};

const Command kCommands[] = {
    {"escape-jid", "escape the node of an XMPP address",
     [](std::wstring const& text) { return toString(orvaniutils::escapeJid(text)); }},
    {"unescape-jid", "undo escape-jid",
     [](std::wstring const& text) { return toString(orvaniutils::unescapeJid(text)); }},
    {"jid-node", "the node of an XMPP address",
     [](std::wstring const& text) { return orvaniutils::getJidNode(toString(text)); }},
    {"check-jid", "check an XMPP address",
     [](std::wstring const& text) { return yesNo(orvaniutils::isValidJid(text)); }},
    {"check-email", "check an e-mail address",
     [](std::wstring const& text) { return yesNo(orvaniutils::isValidEmail(toString(text))); }},
    {"check-phone", "check a telephone number",
     [](std::wstring const& text) { return yesNo(orvaniutils::isValidPhoneNumber(toString(text))); }},
    {"check-sip", "check a SIP address",
     [](std::wstring const& text) { return yesNo(orvaniutils::isValidSipUri(toString(text))); }},
    {"check-sip-dtmf", "check an address with a dial suffix",
     [](std::wstring const& text) { return yesNo(orvaniutils::isValidSipUriWithDTMF(toString(text))); }},
    {"mask", "mask the middle of a text",
     [](std::wstring const& text) { return orvaniutils::maskString(toString(text)); }},
    {"escape-xml", "escape XML special characters",
     [](std::wstring const& text) { return toString(orvaniutils::escapeXMLCharacters(text)); }},
    {"encode-url", "percent-escape the characters a URL may not carry",
     [](std::wstring const& text) { return orvaniutils::encodeURL(toString(text)); }},
    {"decode-url", "undo percent escapes",
     [](std::wstring const& text) { return orvaniutils::decodeURL(toString(text)); }},
    {"file-uri-to-path", "the Windows path of a file URI",
     [](std::wstring const& text) { return orvaniutils::encodeFileUriAsPath(toString(text)); }},
    {"hostname", "the host part of a URL",
     [](std::wstring const& text) {
         std::wstring host;
         orvaniutils::getHostnameFromUrl(text, host);
         return toString(host);
     }},
    {"canonize-url", "the canonical form of a URL",
     [](std::wstring const& text) {
         std::wstring canonical;
         return orvaniutils::URLUtils::CanonizeUrl(text, &canonical) ? toString(canonical) : std::string("invalid");
     }},
    {"error-text", "the system's message for a Windows error code",
     [](std::wstring const& text) {
         return toString(orvaniutils::errorCodeAsString(orvaniutils::toUnsignedLong(text)));
     }},
    {"time-now", "the current UTC time in ISO 8601 (the text is ignored)",
     [](std::wstring const&) { return toString(orvaniutils::TimeUtils::UTCNowInIso8601()); }},
    {"sha256", "SHA-256 of the text's UTF-8 form",
     [](std::wstring const& text) { return toString(Sha256String(text.c_str()).GetString()); }},
};

int usage() {
    std::fprintf(stderr, "usage: orvani-tool <command> <text>\n\ncommands:\n");
    for (auto const& command : kCommands) std::fprintf(stderr, "  %-16s %s\n", command.name, command.help);
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    if (argc != 3) return usage();
    std::string name = toString(argv[1]);
    for (auto const& command : kCommands) {
        if (name == command.name) {
            std::printf("%s\n", command.run(argv[2]).c_str());
            return 0;
        }
    }
    return usage();
}
