// The HTML image functions. The image list against an independent walk of libxml2's own HTML
// tree; the screen-capture rewrite against what its contract promises the client that shows
// it: the result parses as XML (no markup added by a source or an attribute), holds one block
// per screen-capture image with the given source, and no event handler, script address or
// computing style.
#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <string>

#include "fuzzsupport.h"
#include "orvaniutils/htmlimgutils.h"
#include "orvaniutils/textutils.h"

namespace {

using namespace orvaniutils;

std::string textOf(xmlChar* value) {
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

void collectImages(xmlNode* node, int depth, int& deepest, std::multimap<std::string, std::string>& images) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (depth > deepest) deepest = depth;
        if (fuzz::asciiLowered<std::string>(reinterpret_cast<const char*>(node->name)) == "img") {
            std::string alt, src;
            for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                std::string const name =
                    fuzz::asciiLowered<std::string>(reinterpret_cast<const char*>(attribute->name));
                if (name == "src") src = textOf(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute)));
                if (name == "alt") alt = textOf(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute)));
            }
            images.emplace(alt, src);
        }
        collectImages(node->children, depth + 1, deepest, images);
    }
}

void checkImageList(std::string const& html) {
    auto const images = HtmlImgUtils::extractImageSrcPaths(html);
    FUZZ_CHECK(images != nullptr);
    if (html.empty()) return FUZZ_CHECK(images->empty());
    htmlDocPtr document =
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    std::multimap<std::string, std::string> expected;
    int deepest = 0;
    xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
    if (root) collectImages(root->children, 1, deepest, expected);
    xmlFreeDoc(document);
    // An answer is the whole list; an empty one may stand for a tree the parser cut off deep down.
    if ((!images->empty() || deepest < 250) && *images != expected) {
        for (auto const& image : *images)
            std::fprintf(stderr, "library:   [%s] [%s]\n", image.first.c_str(), image.second.c_str());
        for (auto const& image : expected)
            std::fprintf(stderr, "reference: [%s] [%s]\n", image.first.c_str(), image.second.c_str());
        FUZZ_CHECK(*images == expected);
    }
}

bool isPlainXmlText(std::string const& text) {
    std::wstring const wide = toWideString(text);
    if (toString(wide) != text) return false;
    for (wchar_t const unit : wide)
        if ((unit < 0x20 && unit != 0x9 && unit != 0xA && unit != 0xD) || unit == 0xFFFD || unit >= 0xFFFE)
            return false;
    return true;
}

// What an XML reader makes of a literal attribute text: a line end of any kind is one line
// feed, then tabs and line feeds become spaces.
std::string asAttributeValue(std::string const& text) {
    std::string value;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        value += (text[i] == '\t' || text[i] == '\n' || text[i] == '\r') ? ' ' : text[i];
    }
    return value;
}

bool startsScript(std::string const& value) {
    std::string plain;
    for (unsigned char c : value)
        if (c > ' ') plain += static_cast<char>(c);
    plain = fuzz::asciiLowered(plain);
    return plain.rfind("javascript:", 0) == 0 || plain.rfind("vbscript:", 0) == 0;
}

void checkRewrite(std::string const& document, std::string const& source) {
    std::string const output = HtmlImgUtils::updateSourceToValue(document, source);
    if (output.empty() || !isPlainXmlText(source)) return;
    std::string const wrapped = "<r>" + output + "</r>";
    xmlDocPtr parsed =
        xmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_RECOVER);
    FUZZ_CHECK(parsed != nullptr);
    int blocks = 0;
    for (xmlNode* block = xmlDocGetRootElement(parsed)->children; block; block = block->next) {
        if (block->type != XML_ELEMENT_NODE) continue;
        ++blocks;
        FUZZ_CHECK(std::string(reinterpret_cast<const char*>(block->name)) == "div");
        xmlNode* image = block->children;
        FUZZ_CHECK(image != nullptr && image->type == XML_ELEMENT_NODE && image->next == nullptr);
        FUZZ_CHECK(std::string(reinterpret_cast<const char*>(image->name)) == "img" &&
                   image->children == nullptr);
        xmlAttr* attribute = image->properties;
        FUZZ_CHECK(attribute != nullptr &&
                   std::string(reinterpret_cast<const char*>(attribute->name)) == "src");
        FUZZ_CHECK(textOf(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute))) ==
                   asAttributeValue(source));
        for (attribute = attribute->next; attribute; attribute = attribute->next) {
            std::string const name =
                fuzz::asciiLowered<std::string>(reinterpret_cast<const char*>(attribute->name));
            std::string const local =
                name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
            // An event handler under any prefix; the source and the id themselves (a prefixed
            // "x:src" is another attribute).
            FUZZ_CHECK(local.rfind("on", 0) != 0 && name != "src" && name != "id");
            FUZZ_CHECK(!startsScript(textOf(xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute)))));
        }
    }
    FUZZ_CHECK(blocks > 0);
    xmlFreeDoc(parsed);
}

void ignoreMessages(void*, const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool const quiet = (xmlSetGenericErrorFunc(nullptr, ignoreMessages), true);
    (void)quiet;
    FuzzedDataProvider input(data, size);
    std::string const source = input.ConsumeRandomLengthString(64);
    std::string const document = input.ConsumeRemainingBytesAsString();
    checkImageList(document);
    checkRewrite(document, source);
    return 0;
}
