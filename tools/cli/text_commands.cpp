// Text, identifier, URL, time and hashing commands: each takes one text.
#include <functional>
#include <string>

#include "command.h"
#include "orvaniutils/orvaniutils.h"

namespace {

using orvaniutils::toString;

std::string validity(bool value) { return value ? "valid" : "invalid"; }

// Runs a function of one text and prints its answer.
template <std::string (*Function)(std::wstring const&)>
int oneText(tool::Arguments const& arguments) {
    if (arguments.size() != 1) {
        tool::printError("expected exactly one text");
        return tool::kUsage;
    }
    tool::print(Function(arguments[0]));
    return tool::kSuccess;
}

std::string escapeJid(std::wstring const& text) { return toString(orvaniutils::escapeJid(text)); }
std::string unescapeJid(std::wstring const& text) { return toString(orvaniutils::unescapeJid(text)); }
std::string jidNode(std::wstring const& text) { return orvaniutils::getJidNode(toString(text)); }
std::string checkJid(std::wstring const& text) { return validity(orvaniutils::isValidJid(text)); }
std::string checkEmail(std::wstring const& text) { return validity(orvaniutils::isValidEmail(toString(text))); }
std::string checkPhone(std::wstring const& text) { return validity(orvaniutils::isValidPhoneNumber(toString(text))); }
std::string checkSip(std::wstring const& text) { return validity(orvaniutils::isValidSipUri(toString(text))); }
std::string checkSipDtmf(std::wstring const& text) {
    return validity(orvaniutils::isValidSipUriWithDTMF(toString(text)));
}
std::string mask(std::wstring const& text) { return orvaniutils::maskString(toString(text)); }
std::string escapeXml(std::wstring const& text) { return toString(orvaniutils::escapeXMLCharacters(text)); }
std::string encodeUrl(std::wstring const& text) { return orvaniutils::encodeURL(toString(text)); }
std::string decodeUrl(std::wstring const& text) { return orvaniutils::decodeURL(toString(text)); }
std::string fileUriToPath(std::wstring const& text) { return orvaniutils::encodeFileUriAsPath(toString(text)); }
std::string hostname(std::wstring const& text) {
    std::wstring host;
    orvaniutils::getHostnameFromUrl(text, host);
    return toString(host);
}
std::string canonizeUrl(std::wstring const& text) {
    std::wstring canonical;
    return orvaniutils::URLUtils::CanonizeUrl(text, &canonical) ? toString(canonical) : std::string("invalid");
}
std::string errorText(std::wstring const& text) {
    return toString(orvaniutils::errorCodeAsString(orvaniutils::toUnsignedLong(text)));
}
std::string timeNow(std::wstring const&) { return toString(orvaniutils::TimeUtils::UTCNowInIso8601()); }
std::string sha256(std::wstring const& text) { return toString(Sha256String(text.c_str()).GetString()); }

const tool::Registration registration({
    {"escape-jid", "<text>", "escape the node of an XMPP address", oneText<escapeJid>},
    {"unescape-jid", "<text>", "undo escape-jid", oneText<unescapeJid>},
    {"jid-node", "<text>", "the node of an XMPP address", oneText<jidNode>},
    {"check-jid", "<text>", "check an XMPP address", oneText<checkJid>},
    {"check-email", "<text>", "check an e-mail address", oneText<checkEmail>},
    {"check-phone", "<text>", "check a telephone number", oneText<checkPhone>},
    {"check-sip", "<text>", "check a SIP address", oneText<checkSip>},
    {"check-sip-dtmf", "<text>", "check an address with a dial suffix", oneText<checkSipDtmf>},
    {"mask", "<text>", "mask the middle of a text", oneText<mask>},
    {"escape-xml", "<text>", "escape XML special characters", oneText<escapeXml>},
    {"encode-url", "<text>", "percent-escape the characters a URL may not carry", oneText<encodeUrl>},
    {"decode-url", "<text>", "undo percent escapes", oneText<decodeUrl>},
    {"file-uri-to-path", "<text>", "the Windows path of a file URI", oneText<fileUriToPath>},
    {"hostname", "<url>", "the host part of a URL", oneText<hostname>},
    {"canonize-url", "<url>", "the canonical form of a URL", oneText<canonizeUrl>},
    {"error-text", "<code>", "the system's message for a Windows error code", oneText<errorText>},
    {"time-now", "<ignored>", "the current UTC time in ISO 8601", oneText<timeNow>},
    {"sha256", "<text>", "SHA-256 of the text's UTF-8 form", oneText<sha256>},
});

}  // namespace
