// The HTML image functions on a chat message and on documents built to hurt them: the entity
// attack (one large entity of the document's own type declaration, referred to again and
// again in an attribute that is read for every image), nesting past the parser's depth limit,
// and attributes in one image against the same bytes spread over many. Beside them, what
// plain libxml2 takes for the attack when the attribute is read as the functions once read it
// (xmlReadMemory, then xmlGetProp).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "orvaniutils/htmlimgutils.h"
#include "win/xmldocument.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvaniutils::HtmlImgUtils;

std::string repeated(std::string const& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// A 20 KB entity and `references` references to it in the name of one image.
std::string entityAttack(size_t references) {
    return "<!DOCTYPE r [<!ENTITY e \"" + std::string(20000, 'e') + "\">]><r><img name=\"" +
           repeated("&e;", references) + "\" src=\"x.png\"/></r>";
}

const std::string kMessage =
    "<html><body><p>Here is <b>the</b> capture:</p><img name=\"connect_screen_capture\" src=\"old.png\" "
    "id=\"c1\" width=\"640\" height=\"480\" alt=\"screen\"/><p>and a smiley <img alt=\":)\" "
    "src=\"smile.png\"/></p></body></html>";

// The median of a few runs, in milliseconds.
double milliseconds(std::function<void()> const& run, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void row(const char* label, std::string const& input, std::function<void()> const& run, int runs = 5) {
    std::printf("%-58s %9zu bytes %12.3f ms\n", label, input.size(), milliseconds(run, runs));
}

void plainLibxml2(std::string const& input) {
    orvaniutils::win::UniqueXmlDocument document(
        xmlReadMemory(input.data(), static_cast<int>(input.size()), nullptr, nullptr, XML_PARSE_NONET));
    if (!document) return;
    for (xmlNodePtr node = xmlDocGetRootElement(document.get())->children; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE)
            orvaniutils::win::UniqueXmlString(xmlGetProp(node, BAD_CAST "name"));
}

}  // namespace

int main() {
    xmlInitParser();
    std::printf("%-58s %15s %15s\n", "input and function", "size", "median");
    row(
        "chat message: updateSourceToValue", kMessage,
        [] { HtmlImgUtils::updateSourceToValue(kMessage, "new.png"); }, 201);
    row(
        "chat message: extractImageSrcPaths", kMessage, [] { HtmlImgUtils::extractImageSrcPaths(kMessage); },
        201);
    for (size_t references : {2000u, 10000u}) {
        std::string attack = entityAttack(references);
        std::string label =
            "entity attack, " + std::to_string(references) + " references: updateSourceToValue";
        row(label.c_str(), attack, [&] { HtmlImgUtils::updateSourceToValue(attack, "new.png"); });
        label = "entity attack, " + std::to_string(references) + " references: extractImageSrcPaths";
        row(label.c_str(), attack, [&] { HtmlImgUtils::extractImageSrcPaths(attack); });
    }
    std::string deepXml = "<r>" + repeated("<d>", 100000) + repeated("</d>", 100000) + "</r>";
    row("100,000 nested elements: updateSourceToValue", deepXml,
        [&] { HtmlImgUtils::updateSourceToValue(deepXml, "new.png"); });
    std::string deepHtml = repeated("<div>", 100000) + "<img src=x.png>";
    row("100,000 nested elements: extractImageSrcPaths", deepHtml,
        [&] { HtmlImgUtils::extractImageSrcPaths(deepHtml); });
    // The same bytes of attributes in one image (refused before parsing: more attributes than
    // the bound) and spread over images of fifty attributes each.
    for (size_t size : {512u << 10, 1u << 20}) {
        const std::string kib = std::to_string(size >> 10) + " KiB";
        std::string attributes;
        for (size_t i = 0; attributes.size() < size; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
        std::string oneXml = "<r><img name=\"connect_screen_capture\"" + attributes + "/></r>";
        std::string oneHtml = "<img" + attributes + ">";
        std::string spreadXml = "<r>", spreadHtml;
        for (size_t i = 0; spreadHtml.size() < size; ++i) {
            std::string fifty;
            for (size_t j = 0; j < 50; ++j) fifty += " a" + std::to_string(i * 50 + j) + "=\"v\"";
            spreadXml += "<p><img name=\"connect_screen_capture\"" + fifty + "/></p>";
            spreadHtml += "<img" + fifty + ">";
        }
        spreadXml += "</r>";
        std::string label = "one image, " + kib + " of attributes: updateSourceToValue";
        row(label.c_str(), oneXml, [&] { HtmlImgUtils::updateSourceToValue(oneXml, "new.png"); });
        label = "images of fifty, " + kib + " of attributes: updateSourceToValue";
        row(label.c_str(), spreadXml, [&] { HtmlImgUtils::updateSourceToValue(spreadXml, "new.png"); });
        label = "one image, " + kib + " of attributes: extractImageSrcPaths";
        row(label.c_str(), oneHtml, [&] { HtmlImgUtils::extractImageSrcPaths(oneHtml); });
        label = "images of fifty, " + kib + " of attributes: extractImageSrcPaths";
        row(label.c_str(), spreadHtml, [&] { HtmlImgUtils::extractImageSrcPaths(spreadHtml); });
    }
    std::printf("\nplain libxml2, the attack read with xmlGetProp (time grows with the square):\n");
    for (size_t references : {100u, 200u, 400u, 800u}) {
        std::string attack = entityAttack(references);
        std::string label = "entity attack, " + std::to_string(references) + " references";
        row(
            label.c_str(), attack, [&] { plainLibxml2(attack); }, 1);
    }
    return 0;
}
