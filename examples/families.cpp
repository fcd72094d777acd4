// One answer of each family, as the README's tour quotes them.
#include <cstdio>
#include <string>

#include <orvaniutils/orvaniutils.h>

using namespace orvaniutils;

namespace {

// Pads the call to 40 columns; a longer one is printed whole and shifts its result right.
void show(const char* call, std::string const& result) { std::printf("%-40s %s\n", call, result.c_str()); }
void show(const char* call, std::wstring const& result) { show(call, toString(result)); }
// The explicit std::string keeps this from calling itself: a bare const char* converts to bool in
// preference to std::string, so the recursion would never end.
void show(const char* call, bool result) { show(call, std::string(result ? "true" : "false")); }

}  // namespace

int main() {
    show("escapeJid(L\"john doe's@example.com\")", escapeJid(L"john doe's@example.com"));
    show("escapeJid(L\"john doe's@x\")", escapeJid(L"john doe's@x"));  // no dot: not an address
    show("unescapeJid(\"john\\\\20doe@example.com\")", unescapeJid("john\\20doe@example.com"));
    show("isValidEmail(\"someone@example.com\")", isValidEmail("someone@example.com"));
    show("encodeURL(\"http://host/a b{c}\")", encodeURL("http://host/a b{c}"));
    // The std::wstring selects the wide overload; a plain wchar_t pointer would go to the bool one
    // and print "true".
    show("Sha256String(L\"abc\").GetString()", std::wstring(Sha256String(L"abc").GetString()));
    show("MimeUtils::getMimeType(\"a.PNG\")", MimeUtils::getMimeType("a.PNG"));
    show("MimeUtils::shouldOpen(\"x.exe\")", MimeUtils::shouldOpen("x.exe"));
    show("MimeUtils::shouldOpen(\"notes.pdf\")", MimeUtils::shouldOpen("notes.pdf"));
    show("langIdToLocale(0x0409)", langIdToLocale(0x0409));
    show("getLanguageFileName(0x0407, L\"Strings\")", getLanguageFileName(0x0407, L"Strings"));
}
