/*
 * Checks the form of a SIP address without resolving anything. The main function fixes where the
 * host ends, then moves an index over the user part, host, parameters and headers, rejecting at
 * the first part that does not fit. The escape scanner advances that index and stops quietly at a
 * foreign character, so its callers must compare where it stopped with where the part should end.
 */
#include <cstring>

#include "NLXCoreUtils.h"

namespace NLXCoreUtils {

namespace {

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// strchr finds the terminator too, which would let an embedded NUL pass as a URI character.
bool isOneOf(char c, char const* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Characters allowed unescaped, by RFC 3261's grammar for each part.
bool isUnreserved(char c) { return isAlnum(c) || isOneOf(c, "-_.!~*'()"); }
bool isUserChar(char c) { return isUnreserved(c) || isOneOf(c, "&=+$,;?/"); }
bool isPasswordChar(char c) { return isUnreserved(c) || isOneOf(c, "&=+$,"); }
bool isParamChar(char c) { return isUnreserved(c) || isOneOf(c, "[]/:&+$="); }
bool isHeaderChar(char c) { return isUnreserved(c) || isOneOf(c, "[]/?:+$=&"); }

// Consumes a run of allowed characters or %HH escapes; false on a broken escape.
template <class Allowed>
bool consumeEscaped(std::string const& s, size_t& i, size_t end, Allowed allowed) {
    while (i < end) {
        if (s[i] == '%') {
            // Both hex digits must lie before end, so an escape cut short by the '@' or the end of
            // the text fails.
            if (i + 2 >= end || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 3;
        } else if (allowed(s[i])) {
            ++i;
        } else {
            break;
        }
    }
    return true;
}

bool isHostName(std::string const& host) {
    if (host.empty() || host.size() > 255) return false;
    size_t labelStart = 0;
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            size_t length = i - labelStart;
            // "example.com." passes because the empty label is last and follows another; "." and
            // "a..b" fail.
            if (length == 0) return i == host.size() && i > 0 && labelStart > 0;  // one trailing dot
            if (host[labelStart] == '-' || host[i - 1] == '-' || length > 63) return false;
            labelStart = i + 1;
        } else if (!isAlnum(host[i]) && host[i] != '-') {
            return false;
        }
    }
    return true;
}

bool isIpv6Reference(std::string const& host) {
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    size_t colons = 0;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
        char c = host[i];
        if (c == ':')
            ++colons;
        else if (!isHex(c) && c != '.')
            return false;
    }
    // Two colons are the least, as in "[::1]"; eight full groups have seven. Only characters and
    // colons are checked, not group lengths.
    return colons >= 2 && colons <= 7;
}

}  // namespace

bool isValidSipUri(std::string uri) {
    size_t i;
    if (uri.size() > 4 && caseInsensitiveStringEquals(uri.substr(0, 4), std::string("sip:")))
        i = 4;
    else if (uri.size() > 5 && caseInsensitiveStringEquals(uri.substr(0, 5), std::string("sips:")))
        i = 5;
    else
        return false;

    // A user part may itself contain ';' or '?', so the search for the host's end starts at the
    // first '@' when there is one: in "sip:a;b@host;x=1" the user is "a;b" and the host ends at
    // the second ';'.
    size_t hostEnd = uri.find_first_of(";?", uri.find('@', i) == std::string::npos ? i : uri.find('@', i));
    if (hostEnd == std::string::npos) hostEnd = uri.size();
    size_t at = uri.rfind('@', hostEnd);
    if (at != std::string::npos && at >= i) {
        size_t user = i;
        if (!consumeEscaped(uri, user, at, [](char c) { return isUserChar(c) && c != ':'; })) return false;
        if (user == i) return false;
        if (user < at && uri[user] == ':') {
            ++user;
            if (!consumeEscaped(uri, user, at, isPasswordChar)) return false;
        }
        if (user != at) return false;
        i = at + 1;
        hostEnd = uri.find_first_of(";?", i);
        if (hostEnd == std::string::npos) hostEnd = uri.size();
    }

    std::string hostPort = uri.substr(i, hostEnd - i);
    std::string host = hostPort;
    size_t portColon = hostPort.rfind(':');
    // A ']' after the last colon means that colon belongs to an IPv6 address: "[::1]" has no port,
    // "[::1]:5060" has one.
    if (portColon != std::string::npos && hostPort.find(']', portColon) == std::string::npos) {
        std::string port = hostPort.substr(portColon + 1);
        if (port.empty() || port.size() > 5) return false;
        for (char c : port)
            if (!isDigit(c)) return false;
        host = hostPort.substr(0, portColon);
    }
    // A dotted IPv4 address passes as a host name, its numbers being labels of digits.
    if (!isHostName(host) && !isIpv6Reference(host)) return false;

    i = hostEnd;
    while (i < uri.size() && uri[i] == ';') {
        size_t start = ++i;
        // The scan halts at the next ';' or '?', neither being a parameter character; an empty
        // parameter, as in ";;", fails.
        if (!consumeEscaped(uri, i, uri.size(), isParamChar) || i == start) return false;
    }
    if (i < uri.size() && uri[i] == '?') {
        size_t start = ++i;
        if (!consumeEscaped(uri, i, uri.size(), isHeaderChar) || i == start) return false;
    }
    return i == uri.size();
}

}  // namespace NLXCoreUtils
