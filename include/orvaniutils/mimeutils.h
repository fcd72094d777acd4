// MIME types of files and whether the client may open a file, decided from the name alone
// (a bare name or a full path, in UTF-8); no file is read.
#pragma once

#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {
namespace MimeUtils {

// The MIME type of the name's extension (the text after the last "." anywhere in the name),
// matched without regard to case and returned with its stored capitals; "text/plain" for a
// name without an extension or with one the client does not know.
ORVANIUTILS_API std::string getMimeType(std::string const& fileName);

// True when the MIME type begins with "image".
ORVANIUTILS_API bool isImage(std::string const& fileName);

// Whether the client may open the file directly. False when the lower-cased name ends with
// one of the extensions that run code or change the system (executables, scripts, installers,
// shortcuts, macro-enabled documents, disk images, ...), matched as whole suffixes with their
// dot, so "x.ps2.xml" and "a.PS1" are refused. Windows strips trailing dots and blanks from a
// name, so they are stripped here first ("a.exe." and "a.exe " are refused). Also false, since
// they must never open an executable: an empty name, a name whose last component has no
// extension ("README", "a."), and a name whose last component holds ":" (an alternate data
// stream such as "a.txt:x.exe" or "a.exe::$DATA"). True otherwise.
ORVANIUTILS_API bool shouldOpen(std::string const& fileName);

}  // namespace MimeUtils
}  // namespace orvaniutils
