// The image elements of HTML and XHTML texts: listing them, and re-emitting the screen-capture
// image (the one named "connect_screen_capture") in a horizontally scrolling block.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API HtmlImgUtils {
public:
    HtmlImgUtils() = delete;

    // One entry per image element of the HTML text, from its alt text to its src text (a
    // missing attribute gives an empty text), equal alt texts in document order. Never null;
    // empty when the text cannot be parsed. The parser is the lenient HTML one: a fragment
    // that is not well-formed is still read. Nothing is fetched from the network.
    static std::shared_ptr<std::multimap<std::string, std::string>> extractImageSrcPaths(
        std::string const& html);

    // The screen-capture images of a well-formed XML document (below its root element; the
    // first one among siblings), each written as
    //   <div style="overflow-x:auto;overflow-y:hidden;padding-bottom:1.3em"><img src="SOURCE" ... /></div>
    // with the image's other attributes except src and id copied after the new source. The
    // source and every copied text have &, <, > and " written as entity references, so
    // neither can add markup; a source that is already escaped is escaped again. The rest of
    // the document is dropped. Empty when the text is not well-formed or holds no such image.
    // Entities are not expanded into the tree and no external DTD is read.
    static std::string updateSourceToValue(std::string const& document, std::string const& source);
};

}  // namespace orvaniutils
