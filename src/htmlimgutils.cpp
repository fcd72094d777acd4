#include "orvaniutils/htmlimgutils.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <climits>

#include "orvaniutils/textutils.h"
#include "win/xmldocument.h"

namespace orvaniutils {

namespace {

const std::string kScreenCaptureName = "connect_screen_capture";
const char kWrapperOpening[] =
    "<div style=\"overflow-x:auto;overflow-y:hidden;padding-bottom:1.3em\"><img src=\"";
const char kWrapperClosing[] = " /></div>";

// Errors stay off the standard streams and nothing is fetched; entities stay references and
// the parser keeps its limits on depth and text size.
const int kHtmlOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
const int kXmlOptions = XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET;

std::string text(const xmlChar* value) {
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

bool named(const xmlChar* name, const char* wanted) {
    return name && caseInsensitiveStringEquals(text(name), std::string(wanted));
}

bool isImage(xmlNode const* node) { return node->type == XML_ELEMENT_NODE && named(node->name, "img"); }

// The attribute's value with entity references replaced; empty for an attribute without one.
std::string attributeText(xmlDoc* document, xmlAttr const* attribute) {
    win::UniqueXmlString value(xmlNodeListGetString(document, attribute->children, 1));
    return text(value.get());
}

bool isScreenCapture(xmlNode* node) {
    if (!isImage(node)) return false;
    win::UniqueXmlString name(xmlGetProp(node, reinterpret_cast<const xmlChar*>("name")));
    return name && caseInsensitiveStringEquals(text(name.get()), kScreenCaptureName);
}

// Double-quoted attribute text.
std::string quoted(std::string const& value) {
    std::string escaped = escapeXMLCharacters(value);
    replaceAll(escaped, std::string("\""), std::string("&quot;"));
    return escaped;
}

xmlNode* firstElement(xmlNode* node) {
    while (node && node->type != XML_ELEMENT_NODE) node = node->next;
    return node;
}

enum class Next { Children, Siblings, Parent };

// Visits the elements below the root, depth first in document order, without recursion (a
// document may nest elements as deep as the parser allows). Only elements are examined or
// entered, so entity references and processing instructions are never taken for content.
// The visitor says where to go next: into the element's children, on to its next sibling, or
// past the rest of its siblings.
template <class Visit>
void walkElements(xmlNode* root, Visit visit) {
    xmlNode* node = firstElement(root->children);
    while (node) {
        Next step = visit(node);
        xmlNode* next = step == Next::Children ? firstElement(node->children) : nullptr;
        if (!next && step != Next::Parent) next = firstElement(node->next);
        while (!next) {
            node = node->parent;
            if (!node || node == root) return;
            next = firstElement(node->next);
        }
        node = next;
    }
}

// libxml2 sets up its global state on first use, which is not safe when the first uses come
// from several threads at once; this runs it once before any parse.
void prepareParser() {
    static const bool prepared = (xmlInitParser(), true);
    static_cast<void>(prepared);
}

bool fitsParser(std::string const& input) {
    return !input.empty() && input.size() <= static_cast<size_t>(INT_MAX);
}

}  // namespace

std::shared_ptr<std::multimap<std::string, std::string>> HtmlImgUtils::extractImageSrcPaths(
    std::string const& html) {
    auto images = std::make_shared<std::multimap<std::string, std::string>>();
    if (!fitsParser(html)) return images;
    prepareParser();
    win::UniqueXmlDocument document(
        htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr, kHtmlOptions));
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!root) return images;
    walkElements(root, [&](xmlNode* node) {
        if (!isImage(node)) return Next::Children;
        std::string alt, src;
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            if (named(attribute->name, "src"))
                src = attributeText(document.get(), attribute);
            else if (named(attribute->name, "alt"))
                alt = attributeText(document.get(), attribute);
        }
        images->emplace(std::move(alt), std::move(src));
        return Next::Children;
    });
    return images;
}

std::string HtmlImgUtils::updateSourceToValue(std::string const& documentText, std::string const& source) {
    if (!fitsParser(documentText)) return std::string();
    prepareParser();
    win::UniqueXmlDocument document(xmlReadMemory(documentText.data(), static_cast<int>(documentText.size()),
                                                  nullptr, nullptr, kXmlOptions));
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!root) return std::string();
    std::string output;
    walkElements(root, [&](xmlNode* node) {
        if (!isScreenCapture(node)) return Next::Children;
        output += kWrapperOpening;
        output += quoted(source);
        output += '"';
        for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
            if (named(attribute->name, "src") || named(attribute->name, "id")) continue;
            output += ' ';
            output += text(attribute->name);
            output += "=\"";
            output += quoted(attributeText(document.get(), attribute));
            output += '"';
        }
        output += kWrapperClosing;
        return Next::Parent;
    });
    return output;
}

}  // namespace orvaniutils
