// The Windows registry: the client's own root, recursive deletion, reading and writing single
// values, a text dump of a key tree, the per-user URL protocol handler registration and the
// browser click-to-call extension registration.
#pragma once

#include <windows.h>

#include <string>

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API RegistryUtils {
public:
    RegistryUtils() = delete;

    // "Software\Zenlo Systems, Inc.\Vuvezoz Eviveviruvirod\Orvani", relative to whichever
    // predefined root it is opened under.
    static std::wstring getOrvaniRegistryRoot();

    // Deletes the key with all its sub-keys. 1 when the key is gone afterwards (deleted, or
    // not there to begin with), 0 when it remains. A trailing backslash is ignored; an empty
    // path names the root itself, which is never deleted (0). A registry link in the tree, or
    // the key itself when it is one, is deleted itself; what it leads to stays. A tree deeper
    // than the registry's 512 levels (which Wine allows) is not walked past them and remains (0).
    static int RegDelnode(HKEY root, std::wstring subKey);

    // The value as text: a 32-bit number in decimal, any other type as UTF-16 text up to its
    // first NUL. Empty when the key or the value can't be read.
    static std::wstring readRegistryKeyStringValue(HKEY root, std::wstring const& subKey,
                                                   std::wstring const& valueName, unsigned long access);

    // Creates or opens the key and writes a string value. Note the order: the data comes
    // before the value name. Failures are only logged (at debug level).
    static void setRegistryKeyStringValue(HKEY root, std::wstring const& subKey, std::wstring const& data,
                                          std::wstring const& valueName, unsigned long access);

    // Creates or opens the key and writes the 32-bit value "Contexts".
    static void setRegistryKeyDwordContexts(HKEY root, std::wstring const& subKey,
                                            unsigned long const& contexts, unsigned long access);

    // A text dump of the key tree under the current user's root, for diagnostics: each key
    // path, then its string and number values as name="text" lines, in code-unit order.
    // A "ConnectionPassword" value (in any letter case) shows as "*******". A key without
    // sub-keys gives an empty text. A registry link shows as a key of its own without values
    // or sub-keys: what it leads to is not listed.
    static std::wstring queryKeyforSubKeysAndValues(std::wstring keyPath);

    // Registers the client's executable, for the current user, as the program that opens URLs
    // of the scheme (given without its colon), and as a candidate in the default-programs
    // list. A scheme that isn't of URL syntax (a letter, then letters, digits, "+", "-",
    // ".") is refused and nothing changes.
    static void RegisterProtocolHandler(std::wstring scheme, std::wstring description);

    // Removes the client's registration for the scheme and the user's choice of the client
    // for it. The scheme's class keys are removed only while their command runs this very
    // executable. The second text is not used.
    static void UnRegisterProtocolHandler(std::wstring scheme, std::wstring unused);

    // Registers (true) or removes (false) the click-to-call extension of Google Chrome, under
    // the local machine's root (administrator rights needed).
    static void Click2CallChromeExt(bool registerExtension);

    // Registers (true) or removes (false) the click-to-call extension of Mozilla Firefox: under
    // the local machine's root for a 32-bit process on 64-bit Windows (through the registry's
    // 32-bit view, the key 64-bit programs see under "Wow6432Node"), under the current user's
    // otherwise.
    static void Click2CallMozillaExt(bool registerExtension);

private:
    static int regDelnodeRecurse(HKEY parent, std::wstring const& name, std::wstring const& path);
    static void removeWindows8UserChoice(std::wstring const& base, std::wstring const& scheme);
};

}  // namespace orvaniutils
