// The copy-data block in which one instance hands its command line to another. Private to the
// library; its tests feed the receiving side blocks of every shape.
#pragma once

#include <cstddef>
#include <string>

#include "dmq/securestringdata.h"
#include "orvaniutils/dmq/securestring.h"

namespace orvaniutils {
namespace handoff {

// WM_COPYDATA's dwData for a command line.
constexpr unsigned long kCopyDataCode = 0x1092;

// Flag byte, padding byte, the UTF-16LE text and its NUL unit: 2 * n + 4 bytes.
dmq::WipedBuffer buildBlock(std::wstring const& commandLine, bool notifyAgain);

// Reads a block of size bytes, never beyond them. False for a block that cannot be one:
// null, under 4 bytes, an odd size, or no NUL unit inside it.
bool readBlock(void const* data, std::size_t size, bool& notifyAgain, std::wstring& commandLine);

// The user-password text last cut out of a command line in this process.
dmq::SecureString const& userPasswordText();

// What the command-line window does with a block it receives (malformed ones are ignored).
void receiveBlock(void const* data, std::size_t size);

}  // namespace handoff
}  // namespace orvaniutils
