// The copy-data block in which one instance hands its command line to another. Private to the
// library; its tests feed the receiving side blocks of every shape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Where one argument of a command line stands: the code units [begin, end) of the text.
struct ArgumentSpan {
    std::size_t begin;
    std::size_t end;
};

// The arguments of a command line by the rules CommandLineToArgvW applies to every argument after
// the program name: space and tab separate arguments outside quotes; 2n backslashes and a
// quote give n backslashes and open or close a quoted part, 2n + 1 give n and a literal quote;
// other backslashes are literal; of consecutive quotes, every third gives a literal quote.
std::vector<ArgumentSpan> splitArguments(std::wstring_view commandLine);

// What the argument says by the same rules. The caller wipes it.
std::wstring argumentText(std::wstring_view commandLine, ArgumentSpan span);

// The arguments of a whole command line as CommandLineToArgvW reads them: first the program
// name, always there and starting at the beginning (empty when the text begins with a blank),
// which ends at its second quote when it begins with one and at the first blank otherwise,
// backslashes and other quotes inside it being plain characters; then splitArguments' rules.
std::vector<ArgumentSpan> splitCommandLine(std::wstring_view commandLine);

// Cuts every "--userpass" option with its value out of the text and wipes the old contents: an
// argument that begins with "--userpass" (ignoring case, as getValueFromCmdline compares
// names), whose value is the rest of it after an optional "=", or, for the bare marker, the
// next argument; the arguments are read both by splitArguments and by splitCommandLine. A bare
// marker before another option goes alone; one that ends the text stays. Any other occurrence
// of the marker, inside another argument, goes with the word after it (up to the next blank),
// unless only blanks follow. The text around what is cut stays as it is, and what is left is
// cut again until nothing more goes, since a cut quote changes how the rest is read. The first
// value of an option that begins an argument (by splitArguments first) goes to firstValue when
// one is given. False when there was nothing to cut.
bool cutUserPassOptions(std::wstring& commandLine, dmq::SecureString* firstValue);

// The user-password text last cut out of a command line in this process.
dmq::SecureString const& userPasswordText();

// What the command-line window does with a block it receives (malformed ones are ignored).
void receiveBlock(void const* data, std::size_t size);

}  // namespace handoff
}  // namespace orvaniutils
