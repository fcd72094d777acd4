// The C++ layer's forms of the benchmark's functions, in a translation unit of their own: the
// layer's names are those of the C++ interface, which the benchmark's main file calls too.
#include <string>

#include "orvaniutils/c/orvaniutils.hpp"

std::string layerEscapeJid(std::string const& jid) { return orvaniutils::escapeJid(jid); }
std::wstring layerEscapeJid(std::wstring const& jid) { return orvaniutils::escapeJid(jid); }
bool layerIsValidEmail(std::string const& address) { return orvaniutils::isValidEmail(address); }
std::string layerEncodeURL(std::string const& url) { return orvaniutils::encodeURL(url); }
