// XML escaping: the entity table against a reference, narrow against wide on the UTF-16 form,
// and the round trip through libxml2: the escaped text as an element's content parses back to
// the text itself.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

#include "fuzzsupport.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;

std::wstring referenceEscaped(std::wstring const& text) {
    std::wstring escaped;
    for (wchar_t const unit : text) {
        if (unit == L'&')
            escaped += L"&amp;";
        else if (unit == L'<')
            escaped += L"&lt;";
        else if (unit == L'>')
            escaped += L"&gt;";
        else
            escaped += unit;
    }
    return escaped;
}

// Characters XML 1.0 carries; others cannot take part in the round trip.
bool isXmlText(std::wstring const& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned const unit = static_cast<unsigned>(text[i]);
        if (unit < 0x20 && unit != 0x9 && unit != 0xA)
            return false;  // a carriage return is read as a line feed
        if (unit == 0xFFFE || unit == 0xFFFF || unit == 0xFFFD) return false;
        if (unit >= 0xD800 && unit <= 0xDFFF) return false;  // pairs take the UTF-8 trip; keep it simple
    }
    return true;
}

void ignoreMessages(void*, const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool const quiet = (xmlSetGenericErrorFunc(nullptr, ignoreMessages), true);
    (void)quiet;
    std::string const text = fuzz::bytesOf(data, size);
    std::wstring const wide = fuzz::unitsOf(data, size);
    FUZZ_CHECK(escapeXMLCharacters(wide) == referenceEscaped(wide));
    std::string const escaped = escapeXMLCharacters(text);
    FUZZ_CHECK(escaped == toString(referenceEscaped(toWideString(text))));

    std::wstring const asRead = toWideString(text);
    if (!asRead.empty() && isXmlText(asRead) && toString(asRead) == text) {
        std::string const document = "<a>" + escaped + "</a>";
        xmlDocPtr parsed = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        FUZZ_CHECK(parsed != nullptr);
        xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(parsed));
        FUZZ_CHECK(content != nullptr && std::string(reinterpret_cast<const char*>(content)) == text);
        xmlFree(content);
        xmlFreeDoc(parsed);
    }
    return 0;
}
