#include "orvaniutils/htmlimgutils.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <climits>

#include "attributescan.h"
#include "logging.h"
#include "orvaniutils/textutils.h"
#include "win/xmldocument.h"
#include "xmlerrors.h"

ORVANI_LOG_CATEGORY("html-img-utils");

namespace orvaniutils {

namespace {

// Constant data, not a string built at load.
const char kScreenCaptureName[] = "connect_screen_capture";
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

// The name as the document wrote it. A declared prefix is kept apart from the name; an
// undeclared one stays in it.
std::string qualifiedName(xmlAttr const* attribute) {
    std::string name = text(attribute->name);
    if (attribute->ns && attribute->ns->prefix) return text(attribute->ns->prefix) + ":" + name;
    return name;
}

std::string localName(std::string const& qualified) {
    size_t colon = qualified.rfind(':');
    return toLowercase(colon == std::string::npos ? qualified : qualified.substr(colon + 1));
}

// The text without what a browser skips in it: lower case, without blanks and control
// characters.
std::string withoutBlanks(std::string const& value) {
    std::string plain;
    for (char unit : value)
        if (static_cast<unsigned char>(unit) > ' ') plain += unit;
    return toLowercase(plain);
}

// A style as CSS tokenises it: a comment goes (it could split a word), but "/*" inside a
// quoted string opens none. A string ends at its closing quote or at a line end; a comment
// that is never closed runs to the end.
std::string withoutCssComments(std::string const& style) {
    std::string kept;
    char quote = 0;
    for (size_t i = 0; i < style.size(); ++i) {
        const char unit = style[i];
        if (quote) {
            if (unit == quote || unit == '\n' || unit == '\r' || unit == '\f') quote = 0;
        } else if (unit == '"' || unit == '\'') {
            quote = unit;
        } else if (style.compare(i, 2, "/*") == 0) {
            size_t end = style.find("*/", i + 2);
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        kept += unit;
    }
    return kept;
}

bool contains(std::string const& text, const char* part) { return text.find(part) != std::string::npos; }

// What computes or fetches in a style: image-set() fetches like url() under any vendor prefix,
// and a CSS escape may spell any of them.
bool computesOrFetches(std::string const& css) {
    for (const char* piece : {"\\", "expression(", "url(", "image-set(", "javascript:"})
        if (contains(css, piece)) return true;
    return false;
}

// Whether a copied attribute would bring script into the HTML the client shows: an event
// handler (a viewer may ignore the prefix, so any prefix counts), a style that computes or
// fetches, read both as CSS reads it and with its comments left in (a reader that took a
// comment for text must not find a live piece either), or a script address.
bool couldRunScript(std::string const& qualified, std::string const& value) {
    std::string name = localName(qualified);
    if (startsWith(name, "on")) return true;
    if (name == "style" && (computesOrFetches(withoutBlanks(withoutCssComments(value))) ||
                            computesOrFetches(withoutBlanks(value))))
        return true;
    std::string address = withoutBlanks(value);
    return startsWith(address, "javascript:") || startsWith(address, "vbscript:");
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

bool holdsTooManyAttributes(std::string const& text) {
    if (!AttributeScan::exceeds(text, static_cast<int>(HtmlImgUtils::kMostAttributes))) return false;
    ORVANI_LOG(DMQ_LOG_DEBUG, "document refused: an element may hold more than "
                                  << HtmlImgUtils::kMostAttributes << " attributes");
    return true;
}

// libxml2 sets up its global state on first use, which is not safe when the first uses come
// from several threads at once; this runs it once before any parse.
void prepareParser() {
    static const bool prepared = (xmlInitParser(), true);
    static_cast<void>(prepared);
}

bool fitsParser(std::string const& input) {
    return !input.empty() && input.size() <= static_cast<size_t>(INT_MAX) && !holdsTooManyAttributes(input);
}

// A tree that libxml2 stopped building early (out of memory, or past its depth of nested
// elements) holds only the part before the cut; that is no answer for the whole text.
template <class Parse>
win::UniqueXmlDocument parsed(Parse parse) {
    win::XmlErrorScope errors(orvaniLogCategory_);
    win::UniqueXmlDocument document(parse());
    if (errors.sawFatalError()) document.reset();
    return document;
}

// Every attribute that refers to an entity of the document's own type declaration is expanded
// anew each time its text is taken, so a few kilobytes of references to one large entity
// would take minutes. A message has no use for entities: a document that declares one, of any
// kind, is refused where the declaration is read.
void refuseDeclaration(void* parser, const xmlChar* name) {
    auto context = static_cast<xmlParserCtxtPtr>(parser);
    *static_cast<bool*>(context->_private) = true;
    xmlStopParser(context);
    ORVANI_LOG(DMQ_LOG_DEBUG, "document refused: it declares the entity " << text(name));
}

void refuseEntity(void* parser, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
    refuseDeclaration(parser, name);
}

void refuseUnparsedEntity(void* parser, const xmlChar* name, const xmlChar*, const xmlChar*, const xmlChar*) {
    refuseDeclaration(parser, name);
}

win::UniqueXmlDocument readXml(std::string const& input) {
    win::UniqueXmlParserContext parser(xmlNewParserCtxt());
    xmlParserCtxtPtr context = parser.get();
    if (!context || !context->sax) return win::UniqueXmlDocument();
    bool declaresEntities = false;
    context->_private = &declaresEntities;
    context->sax->entityDecl = refuseEntity;
    context->sax->unparsedEntityDecl = refuseUnparsedEntity;
    win::UniqueXmlDocument document = parsed([&] {
        return xmlCtxtReadMemory(context, input.data(), static_cast<int>(input.size()), nullptr, nullptr,
                                 kXmlOptions);
    });
    if (declaresEntities) document.reset();
    return document;
}

}  // namespace

std::shared_ptr<std::multimap<std::string, std::string>> HtmlImgUtils::extractImageSrcPaths(
    std::string const& html) {
    auto images = std::make_shared<std::multimap<std::string, std::string>>();
    if (!fitsParser(html)) return images;
    prepareParser();
    win::UniqueXmlDocument document = parsed([&] {
        return htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr, kHtmlOptions);
    });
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
    win::UniqueXmlDocument document = readXml(documentText);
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
            std::string name = qualifiedName(attribute);
            std::string value = attributeText(document.get(), attribute);
            if (couldRunScript(name, value)) continue;
            output += ' ';
            output += name;
            output += "=\"";
            output += quoted(value);
            output += '"';
        }
        output += kWrapperClosing;
        return Next::Parent;
    });
    return output;
}

}  // namespace orvaniutils
