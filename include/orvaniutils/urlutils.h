// URL checks that the Windows URL moniker and Internet functions carry out.
#pragma once

#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {
namespace URLUtils {

// The canonical form of the URL with its escapes undone, stored through canonical unless that
// is null. False when the system refuses the URL, when the canonical form needs more than 2083
// characters, or when the URL holds a NUL character (the system would see only the part
// before it).
ORVANIUTILS_API bool CanonizeUrl(std::wstring const& url, std::wstring* canonical);

// Whether a connection to the URL's host and port can be made now. False for a URL with a NUL
// character.
ORVANIUTILS_API bool checkUrlConnection(std::wstring const& url);

// Whether the system takes the text for a valid URL. False for a text with a NUL character.
ORVANIUTILS_API bool ValidURL(std::wstring const& url);

}  // namespace URLUtils
}  // namespace orvaniutils
