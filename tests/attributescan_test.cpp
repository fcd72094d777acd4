// The scan that bounds one element's attributes before libxml2 parses a text, against both of
// libxml2's parsers: on texts made of the pieces that steer a reader of tags (quotes, comments,
// scripts, stray '<' and '/', long names, bytes from 0x80 up, NULs), it never counts fewer
// attributes in an element than either parser builds.
#include "attributescan.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "win/xmldocument.h"

namespace {

using orvaniutils::AttributeScan;

int mostAttributesBuilt(xmlNode* node) {
    int most = 0;
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        int count = 0;
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) ++count;
        most = std::max({most, count, mostAttributesBuilt(node->children)});
    }
    return most;
}

int mostAttributesBuilt(orvaniutils::win::UniqueXmlDocument const& document) {
    return document ? mostAttributesBuilt(xmlDocGetRootElement(document.get())) : 0;
}

int scanned(std::string const& text) {
    int limit = 0;
    while (AttributeScan::exceeds(text, limit)) ++limit;
    return limit;
}

TEST(AttributeScan, CountsTheAttributesOfOneTag) {
    struct Case {
        const char* text;
        int count;
    } const cases[] = {
        {"plain text", 0},       {"<p>", 0},         {"<img a b=1 c='>' d=\"<x y z>\">", 4},
        {"<img a><img b c>", 2}, {"a < b c d >", 0},
    };
    for (Case const& c : cases) EXPECT_EQ(c.count, scanned(c.text)) << c.text;
    // The HTML parser cuts a name every 100 characters; the rest of a tag name is an attribute.
    EXPECT_EQ(3, scanned("<img " + std::string(250, 'n') + ">"));
    EXPECT_EQ(4, scanned("<r" + std::string(149, 'n') + "='>' a b c>"));
}

TEST(AttributeScan, NeverCountsFewerThanEitherParserBuilds) {
    xmlInitParser();
    const std::vector<std::string> pieces = {
        "<img", "<p", "<r", " ", "\n", "\t", "\f", "\v", "=", "\"", "'", ">", "/>", "/", "</", "<", "-", ".",
        ":", "_", "x", "1", "`", "\\", "\xC3\xA9", std::string(1, '\0'), "&amp;", "<!--", "-->", "<![CDATA[",
        "]]>", "<?pi ", "?>", "<!DOCTYPE r>", "<script>", "</script>", "<style>", "</style>", "<textarea>",
        "</textarea>", "<title>", "</title>", "<xmp>", "</xmp>", "<plaintext>", "<noscript>", "<iframe>",
        // Where a reader that takes every quote for a value's loses the tags after it.
        "<!-- <p x=\" -->", "<script>'<p x=\"'</script>", "<img \"x=\"y", "=\"v\"", " a=\"", "<p x='"};
    std::mt19937 random(30);
    int undercounted = 0;
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        int names = 0;
        for (unsigned i = 0, count = 1 + random() % 60; i < count; ++i) {
            if (random() % 3 == 0)
                text += (random() % 2 ? " a" : "a") + std::to_string(names++);
            else if (random() % 40 == 0)
                text += std::string(100 + random() % 150, 'b') + std::to_string(names++);
            else
                text += pieces[random() % pieces.size()];
        }
        const int size = static_cast<int>(text.size());
        orvaniutils::win::UniqueXmlDocument html(htmlReadMemory(
            text.data(), size, nullptr, nullptr,
            HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
        orvaniutils::win::UniqueXmlDocument xml(xmlReadMemory(
            text.data(), size, nullptr, nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET));
        const int built = std::max(mostAttributesBuilt(html), mostAttributesBuilt(xml));
        if (scanned(text) < built && ++undercounted <= 5)
            ADD_FAILURE() << "scanned fewer than " << built << ": " << text;
    }
    EXPECT_EQ(0, undercounted);
}

}  // namespace
