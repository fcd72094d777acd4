// Owners of libxml2's documents, parser contexts, text writers and strings (kept apart so that only the code
// that uses libxml2 includes it).
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include "win/scopedhandle.h"

namespace orvaniutils {
namespace win {

using UniqueXmlDocument = UniqueAny<xmlDocPtr, &::xmlFreeDoc>;
using UniqueXmlTextWriter = UniqueAny<xmlTextWriterPtr, &::xmlFreeTextWriter>;
using UniqueXmlParserContext = UniqueAny<xmlParserCtxtPtr, &::xmlFreeParserCtxt>;

// libxml2's xmlFree is a variable (a replaceable allocator), so it cannot be a template
// argument; this forwards to whatever it holds at release time.
inline void freeXmlString(xmlChar* text) noexcept { xmlFree(text); }
using UniqueXmlString = UniqueAny<xmlChar*, &freeXmlString>;

}  // namespace win
}  // namespace orvaniutils
