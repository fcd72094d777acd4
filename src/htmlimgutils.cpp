#include "orvaniutils/htmlimgutils.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>

#include "logging.h"
#include "orvaniutils/textutils.h"
#include "win/xmldocument.h"
#include "win/xmlerrors.h"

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

// libxml2 compares each attribute of a start tag with every earlier one, so one tag's time
// grows with the square of its attributes; a linear scan bounds them before the parser sees
// the text. It reads a tag as libxml2's lenient HTML parser does (which the XML parser, being
// stricter, never exceeds) and never counts fewer attributes than either parser builds:
//  - wherever a '<' could open a tag, also inside a comment, a script or a value where it
//    opens none, a reading from there is followed beside the others;
//  - where the two parsers part (a name byte from 0x80 up ends an HTML name but not an XML
//    one), both ways are followed;
//  - the HTML parser cuts a name after 100 characters and takes the rest as a further
//    attribute, so every 100 characters of a name count once more.
// Readings that stand in the same state go on alike, so only the highest count of each state
// is kept: the scan is linear whatever the text.
class AttributeScan {
public:
    // Whether some start tag of the text may hold more than the limit of attributes.
    static bool exceeds(std::string const& text, int limit) {
        AttributeScan scan;
        size_t run = 0;  // ASCII name characters right before this one
        for (size_t i = 0; i < text.size(); ++i) {
            // Outside every tag only a '<' changes anything.
            if (scan.live_ == 0 && (i = text.find('<', i)) == std::string::npos) break;
            const auto unit = static_cast<unsigned char>(text[i]);
            const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
            const size_t place = isNameUnit(unit) ? run++ : 0;
            if (!isNameUnit(unit)) run = 0;
            if (scan.step(unit, next, place) > limit) return true;
        }
        return false;
    }

private:
    enum State {
        TagName,
        Between,
        Name,
        AfterName,
        BeforeValue,
        Unquoted,
        DoubleQuoted,
        SingleQuoted,
        Bogus,
        kStates
    };
    static constexpr size_t kHtmlNameCut = 100;

    static bool isBlank(unsigned char unit) {
        return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r';
    }
    static bool isLetter(unsigned char unit) { return (unit | 0x20) >= 'a' && (unit | 0x20) <= 'z'; }
    static bool isNameStart(unsigned char unit) {
        return isLetter(unit) || unit == '_' || unit == ':' || unit == '.';
    }
    static bool isNameUnit(unsigned char unit) {
        return isNameStart(unit) || (unit >= '0' && unit <= '9') || unit == '-';
    }

    AttributeScan() = default;

    void reach(State state, int count) {
        const unsigned bit = 1u << state;
        if (!(nextLive_ & bit) || next_[state] < count) next_[state] = count;
        nextLive_ |= bit;
        highest_ = std::max(highest_, count);
    }

    // Where the attribute list goes on from this unit: a new name, a blank, the tag's end, or
    // something the HTML parser skips up to the next blank.
    void between(unsigned char unit, unsigned char next, int count) {
        if (isBlank(unit) || (unit == '/' && next == '>')) {
            reach(Between, count);
        } else if (isNameStart(unit)) {
            reach(Name, count + 1);
        } else if (unit >= 0x80) {
            reach(Name, count + 1);
            reach(Bogus, count);
        } else if (unit != '>') {
            reach(Bogus, count);
        }
    }

    // A unit inside a tag name or an attribute name.
    void inName(State state, unsigned char unit, unsigned char next, size_t place, int count) {
        if (isNameUnit(unit)) {
            reach(state, count + (place > 0 && place % kHtmlNameCut == 0 ? 1 : 0));
        } else if (unit >= 0x80) {
            reach(state, count);
            reach(Bogus, count);
        } else if (state == Name) {
            afterName(unit, next, count);
        } else {
            between(unit, next, count);
        }
    }

    // After an attribute name: blanks, its value, or the next attribute. A tag name takes no
    // value: after it the attribute list begins.
    void afterName(unsigned char unit, unsigned char next, int count) {
        if (isBlank(unit))
            reach(AfterName, count);
        else if (unit == '=')
            reach(BeforeValue, count);
        else
            between(unit, next, count);
    }

    // The highest count of a tag reading that stands after this unit.
    int step(unsigned char unit, unsigned char next, size_t place) {
        nextLive_ = 0;
        highest_ = 0;
        for (int state = 0; state < kStates; ++state) {
            if (!(live_ & (1u << state))) continue;
            const int count = counts_[state];
            switch (state) {
                case TagName:
                case Name:
                    inName(static_cast<State>(state), unit, next, place, count);
                    break;
                case Between:
                    between(unit, next, count);
                    break;
                case AfterName:
                    afterName(unit, next, count);
                    break;
                case BeforeValue:
                    if (isBlank(unit))
                        reach(BeforeValue, count);
                    else if (unit == '"')
                        reach(DoubleQuoted, count);
                    else if (unit == '\'')
                        reach(SingleQuoted, count);
                    else if (unit != '>')
                        reach(Unquoted, count);
                    break;
                case Unquoted:
                    if (isBlank(unit))
                        reach(Between, count);
                    else if (unit != '>')
                        reach(Unquoted, count);
                    break;
                case DoubleQuoted:
                    reach(unit == '"' ? Between : DoubleQuoted, count);
                    break;
                case SingleQuoted:
                    reach(unit == '\'' ? Between : SingleQuoted, count);
                    break;
                case Bogus:
                    if (isBlank(unit) || (unit == '/' && next == '>'))
                        reach(Between, count);
                    else if (unit != '>')
                        reach(Bogus, count);
                    break;
            }
        }
        // The text outside every tag is always one reading; from a '<' a tag may begin.
        if (unit == '<' && (isNameStart(next) || next >= 0x80)) reach(TagName, 0);
        live_ = nextLive_;
        for (int state = 0; state < kStates; ++state)
            if (live_ & (1u << state)) counts_[state] = next_[state];
        return highest_;
    }

    // Per state, whether a reading stands in it and the highest count of those that do.
    unsigned live_ = 0;
    int counts_[kStates] = {};
    unsigned nextLive_ = 0;
    int next_[kStates] = {};
    int highest_ = 0;
};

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
