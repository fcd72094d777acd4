// The image elements of HTML and XHTML texts: listing them, and re-emitting the screen-capture
// image (the one named "connect_screen_capture") in a horizontally scrolling block.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API HtmlImgUtils {
public:
    HtmlImgUtils() = delete;

    // The most attributes one element may have; a text in which one may have more is refused
    // (an empty result) before it is parsed, since the parser's time grows with the square of
    // one element's attributes. The count is a linear scan's and errs high, never low: every
    // 100 characters of one attribute name count once (the HTML parser splits longer names),
    // and a '<' inside a comment, a script or a value is read as a possible tag as well.
    static constexpr size_t kMostAttributes = 256;

    // One entry per image element of the HTML text, from its alt text to its src text (a
    // missing attribute gives an empty text), equal alt texts in document order. Never null;
    // empty when the text cannot be parsed, and empty too when the parser had to stop before
    // the end (elements nested deeper than libxml2's limit of 256 levels, or no memory left),
    // since the images before the cut are not the text's images. The parser is the lenient
    // HTML one: a fragment that is not well-formed is still read. Nothing is fetched from the
    // network. libxml2's messages become debug records, never text on standard error.
    static std::shared_ptr<std::multimap<std::string, std::string>> extractImageSrcPaths(
        std::string const& html);

    // The screen-capture images of a well-formed XML document (below its root element; the
    // first one among siblings), each written as
    //   <div style="overflow-x:auto;overflow-y:hidden;padding-bottom:1.3em"><img src="SOURCE" ... /></div>
    // with the image's other attributes except src and id copied after the new source, each
    // with its prefix as it stood ("x:title"). Left out, since the client shows the result:
    // every attribute whose local name begins with "on" (an event handler, in any case and with
    // any prefix), a style whose text, read as a browser reads it (any case, without blanks and
    // comments, a "/*" inside a quoted string opening none) or with its comments left in, holds
    // "expression(", "url(", "image-set(" (with any prefix), "javascript:" or a CSS escape,
    // and any attribute whose value is a "javascript:" or "vbscript:" address. The source and
    // every copied text have &, <, > and " written as entity references, so neither can add
    // markup; a source that is already escaped is escaped again. The rest of the document is
    // dropped. Empty when the text is not well-formed or holds no such image, and empty for a
    // document whose type declaration declares an entity of any kind: expanding references to
    // a large entity in attributes would take time without bound. Entities are never expanded
    // into the tree and no external DTD is read.
    static std::string updateSourceToValue(std::string const& document, std::string const& source);
};

}  // namespace orvaniutils
