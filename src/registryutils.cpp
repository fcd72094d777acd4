#include "orvaniutils/registryutils.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "bootstrapproperties.h"
#include "logging.h"
#include "orvaniutils/environmentutils.h"
#include "orvaniutils/fileutils.h"
#include "orvaniutils/textutils.h"
#include "registryutils_internal.h"
#include "win/regkey.h"
#include "win/systemtext.h"

ORVANI_LOG_CATEGORY("registry-utils");

namespace orvaniutils {

namespace {

constexpr REGSAM kReadAccess = KEY_READ;        // 0x20019
constexpr REGSAM kWriteAccess = KEY_WRITE;      // 0x20006
constexpr REGSAM kFullAccess = KEY_ALL_ACCESS;  // 0xF003F
constexpr REGSAM kSetValueAccess = KEY_SET_VALUE;

// Key names are at most 255 characters; the buffer has room for the terminator too.
constexpr DWORD kKeyNameBufferLength = 256;
// The deepest a key lies below its hive's root on Windows. Links are never followed, so no walk
// goes deeper in a registry that keeps the limit; one that does not (Wine) is not walked past it.
constexpr size_t kDeepestKeyLevel = 512;

// A sub-key is opened as itself: a link (which any program of the user may plant in a tree)
// would otherwise lead the walk into its target, another tree or an ancestor of its own.
LONG openWithoutFollowingLinks(win::RegKey& key, HKEY parent, const wchar_t* name, REGSAM access) {
    return key.open(parent, name, access, REG_OPTION_OPEN_LINK);
}

// The number of names in a key path relative to a root.
size_t keyLevels(std::wstring const& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), L'\\')) + 1;
}

// A name with a NUL inside would be cut there and name another key or value.
bool hasEmbeddedNul(std::wstring const& text) { return !win::reachesWin32Whole(text); }

// UTF-16 text up to the first NUL, never past the bytes the registry returned (a value need
// not end in a NUL; an odd last byte is no whole character).
std::wstring textUpToFirstNul(std::vector<BYTE> const& data) {
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(&text[0], data.data(), text.size() * sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
}

// A 32-bit number in decimal; a shorter value counts as its bytes followed by zeros.
std::wstring numberText(std::vector<BYTE> const& data) {
    DWORD number = 0;
    std::memcpy(&number, data.data(), data.size() < sizeof(number) ? data.size() : sizeof(number));
    return toWideString(static_cast<unsigned long>(number));
}

// Opens (making it if need be) the key a setter writes to; false, with a debug record that
// starts with failure, when it cannot.
bool createKeyToWrite(win::RegKey& key, HKEY root, std::wstring const& subKey, unsigned long access,
                      const wchar_t* failure) {
    LONG created =
        hasEmbeddedNul(subKey) ? ERROR_INVALID_PARAMETER : key.create(root, subKey.c_str(), access);
    if (created == ERROR_SUCCESS) return true;
    ORVANI_WLOG(DMQ_LOG_DEBUG, failure << L", error code: " << created);
    return false;
}

// A string value without a stored terminator: twice the text's length in bytes.
LONG writeCountedString(HKEY key, std::wstring const& name, std::wstring const& text) {
    return RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size() * sizeof(wchar_t)));
}

}  // namespace

std::wstring RegistryUtils::getOrvaniRegistryRoot() {
    static const std::wstring root = L"Software\\Zenlo Systems, Inc.\\Vuvezoz Eviveviruvirod\\Orvani";
    return root;
}

int RegistryUtils::RegDelnode(HKEY root, std::wstring subKey) {
    while (!subKey.empty() && subKey.back() == L'\\') subKey.pop_back();
    if (subKey.empty()) {
        // The root itself can't be deleted, and emptying it is never what a caller meant.
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Error opening key: " << subKey);
        return 0;
    }
    if (hasEmbeddedNul(subKey)) {
        // No key has such a name, so it is not there.
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Key not found: " << subKey);
        return 1;
    }
    return regDelnodeRecurse(root, subKey, subKey);
}

// Each level is opened relative to its parent, so the length of the tree's paths is bounded by
// no buffer; path is only for the records. A link is deleted itself and never entered: its
// target is another tree, or an ancestor that the walk would enter again and again.
int RegistryUtils::regDelnodeRecurse(HKEY parent, std::wstring const& name, std::wstring const& path) {
    win::RegKey key;
    LONG opened = keyLevels(path) > kDeepestKeyLevel
                      ? LONG(ERROR_CANTOPEN)
                      : openWithoutFollowingLinks(key, parent, name.c_str(), kReadAccess);
    if (opened == ERROR_FILE_NOT_FOUND) {
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Key not found: " << path);
        return 1;
    }
    if (opened != ERROR_SUCCESS) {
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Error opening key: " << path);
        return 0;
    }
    if (key.isLink()) {
        win::RegKey link;
        LONG deleted = openWithoutFollowingLinks(link, parent, name.c_str(), DELETE);
        if (deleted == ERROR_SUCCESS) deleted = link.deleteOpenKey();
        if (deleted != ERROR_SUCCESS) return deleted == ERROR_FILE_NOT_FOUND ? 1 : 0;
        ORVANI_WLOG(DMQ_LOG_DEBUG, L"Successfully deleted the key: " << path);
        return 1;
    }
    // Each successful step removes the sub-key at index 0, so index 0 names the next one. A
    // name that comes back after its step succeeded (the key could not be found by that name)
    // would come back forever: that ends the deletion. The name's buffer is not on the stack,
    // which holds one frame per level.
    std::wstring previous;
    bool first = true;
    std::wstring childName(kKeyNameBufferLength, L'\0');
    for (;;) {
        DWORD length = kKeyNameBufferLength;
        if (RegEnumKeyExW(key.get(), 0, &childName[0], &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        std::wstring child(childName.data(), length);
        if (!first && child == previous) return 0;
        std::wstring childPath = path;
        childPath.append(1, L'\\').append(child);
        if (!regDelnodeRecurse(key.get(), child, childPath)) return 0;
        previous = std::move(child);
        first = false;
    }
    key.close();
    LONG deleted = RegDeleteKeyW(parent, name.c_str());
    if (deleted == ERROR_SUCCESS) {
        ORVANI_WLOG(DMQ_LOG_DEBUG, L"Successfully deleted the key: " << path);
        return 1;
    }
    // Removed by someone else meanwhile: gone all the same.
    return deleted == ERROR_FILE_NOT_FOUND ? 1 : 0;
}

std::wstring RegistryUtils::readRegistryKeyStringValue(HKEY root, std::wstring const& subKey,
                                                       std::wstring const& valueName, unsigned long access) {
    if (hasEmbeddedNul(subKey) || hasEmbeddedNul(valueName)) return std::wstring();
    win::RegKey key;
    if (key.open(root, subKey.c_str(), access) != ERROR_SUCCESS) return std::wstring();
    DWORD type = 0;
    std::vector<BYTE> data;
    if (key.readValue(valueName.c_str(), &type, &data) != ERROR_SUCCESS) return std::wstring();
    return type == REG_DWORD ? numberText(data) : textUpToFirstNul(data);
}

void RegistryUtils::setRegistryKeyStringValue(HKEY root, std::wstring const& subKey, std::wstring const& data,
                                              std::wstring const& valueName, unsigned long access) {
    win::RegKey key;
    if (!createKeyToWrite(key, root, subKey, access, L"Registry key with string value was not created"))
        return;
    LONG set =
        hasEmbeddedNul(valueName) ? ERROR_INVALID_PARAMETER : writeCountedString(key.get(), valueName, data);
    if (set != ERROR_SUCCESS)
        ORVANI_WLOG(DMQ_LOG_DEBUG, L"Registry key set value failed, error code: " << set);
}

void RegistryUtils::setRegistryKeyDwordContexts(HKEY root, std::wstring const& subKey,
                                                unsigned long const& contexts, unsigned long access) {
    win::RegKey key;
    if (!createKeyToWrite(key, root, subKey, access, L"Registry key dword contexts value was not created"))
        return;
    LONG set = key.writeDword(L"Contexts", static_cast<DWORD>(contexts));
    if (set != ERROR_SUCCESS)
        ORVANI_WLOG(DMQ_LOG_DEBUG, L"Registry key set value failed, error code: " << set);
}

// ---- The dump of a key tree ----

namespace {

// The dump's limits: names and data that don't fit end the listing of a key's values, and a
// key whose path would be longer is left out.
constexpr DWORD kDumpValueNameLength = 260;
constexpr DWORD kDumpValueDataBytes = 4096;
constexpr size_t kDumpKeyPathLength = 1024;

const wchar_t kPasswordValueName[] = L"ConnectionPassword";
const wchar_t kMaskedPassword[] = L"*******";

// The text that the dump shows for a value; none for types it leaves out.
std::optional<std::wstring> listedValueText(DWORD type, std::vector<BYTE> const& data) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
        case REG_MULTI_SZ:  // its first string
            return textUpToFirstNul(data);
        case REG_DWORD:
            return numberText(data);
        default:
            return std::nullopt;
    }
}

using ValueTexts = std::map<std::wstring, std::wstring>;
using KeyTree = std::map<std::wstring, ValueTexts>;

// The listed values of an open key, by index until the first one the enumeration refuses.
void collectValues(HKEY key, ValueTexts* values) {
    std::vector<wchar_t> name(kDumpValueNameLength);
    std::vector<BYTE> data(kDumpValueDataBytes);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = kDumpValueNameLength;
        DWORD dataBytes = kDumpValueDataBytes;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataBytes) !=
            ERROR_SUCCESS)
            return;
        std::optional<std::wstring> text =
            listedValueText(type, std::vector<BYTE>(data.data(), data.data() + dataBytes));
        if (text) (*values)[std::wstring(name.data(), nameLength)] = std::move(*text);
    }
}

DWORD subKeyCount(HKEY key) {
    DWORD count = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    return count;
}

// A link is listed as a key of its own, with no values and no sub-keys: it has neither.
void collectSubKeys(HKEY key, std::wstring const& path, DWORD count, size_t level, KeyTree* tree) {
    if (level >= kDeepestKeyLevel) return;
    // Off the stack, which holds one frame per level.
    std::wstring name(kKeyNameBufferLength, L'\0');
    for (DWORD index = 0; index < count; ++index) {
        DWORD nameLength = kKeyNameBufferLength;
        if (RegEnumKeyExW(key, index, &name[0], &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            continue;
        std::wstring childName(name.data(), nameLength);
        std::wstring childPath = path;
        childPath.append(1, L'\\').append(childName);
        if (childPath.size() >= kDumpKeyPathLength) continue;
        win::RegKey child;
        if (openWithoutFollowingLinks(child, key, childName.c_str(), kReadAccess) != ERROR_SUCCESS) continue;
        DWORD childCount = subKeyCount(child.get());
        collectValues(child.get(), &(*tree)[childPath]);
        if (childCount > 0) collectSubKeys(child.get(), childPath, childCount, level + 1, tree);
    }
}

std::wstring render(KeyTree const& tree) {
    std::wstring text;
    for (auto const& key : tree) {
        text += key.first;
        text += L"\r\n\r\n";
        for (auto const& value : key.second) {
            text += value.first;
            text += L"=\"";
            text +=
                caseInsensitiveStringEquals(value.first, kPasswordValueName) ? kMaskedPassword : value.second;
            text += L"\"\r\n";
        }
        text += L"\r\n";
    }
    return text;
}

}  // namespace

std::wstring RegistryUtils::queryKeyforSubKeysAndValues(std::wstring keyPath) {
    if (hasEmbeddedNul(keyPath)) return std::wstring();
    win::RegKey key;
    if (openWithoutFollowingLinks(key, HKEY_CURRENT_USER, keyPath.c_str(), kReadAccess) != ERROR_SUCCESS)
        return std::wstring();
    DWORD count = subKeyCount(key.get());
    if (count == 0) return std::wstring();
    KeyTree tree;
    collectValues(key.get(), &tree[keyPath]);
    collectSubKeys(key.get(), keyPath, count, keyLevels(keyPath), &tree);
    return render(tree);
}

// ---- URL protocol handler registration ----

namespace {

const wchar_t kClassesPrefix[] = L"Software\\Classes\\";
const wchar_t kCommandSuffix[] = L"\\shell\\open\\command\\";
const wchar_t kIconSuffix[] = L"\\DefaultIcon\\";
const wchar_t kProgramIdentifier[] = L"ZenloOrvaniTEL";
const wchar_t kCapabilitiesKey[] = L"Software\\Zenlo Systems, Inc.\\Zenlo Orvani\\Capabilities\\";
const wchar_t kUrlAssociationsKey[] =
    L"Software\\Zenlo Systems, Inc.\\Zenlo Orvani\\Capabilities\\URLAssociations\\";
const wchar_t kProgramIdentifierKey[] = L"Software\\Classes\\ZenloOrvaniTEL";
const wchar_t kProgramIdentifierCommandKey[] = L"Software\\Classes\\ZenloOrvaniTEL\\shell\\open\\command\\";
const wchar_t kCapabilitiesPath[] = L"Software\\Zenlo Systems, Inc.\\Zenlo Orvani\\Capabilities";
const wchar_t kRegisteredApplicationsKey[] = L"Software\\RegisteredApplications\\";
const wchar_t kRegisteredApplicationName[] = L"Zenlo Orvani";
const wchar_t* const kUserChoiceBases[] = {
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\",
    L"Software\\Microsoft\\Windows\\Roaming\\OpenWith\\UrlAssociations\\",
};

// A scheme is a letter followed by letters, digits, "+", "-" and "." (the URL syntax), no
// longer than a key name may be. Anything else could name another key below the classes: an
// empty scheme names the classes key itself.
bool isUrlScheme(std::wstring const& scheme) {
    auto isLetter = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); };
    if (scheme.empty() || scheme.size() > kKeyNameBufferLength - 1 || !isLetter(scheme[0])) return false;
    for (wchar_t c : scheme) {
        if (!isLetter(c) && !(c >= L'0' && c <= L'9') && c != L'+' && c != L'-' && c != L'.') return false;
    }
    return true;
}

std::wstring launchCommand() { return L"\"" + EnvironmentUtils::getPathToExecutable() + L"\" -URI %1"; }

// The program a launch command starts: the quoted text at its start, or else the text up to the
// first blank.
std::wstring commandProgram(std::wstring const& command) {
    size_t start = command.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return std::wstring();
    if (command[start] == L'"') {
        size_t end = command.find(L'"', start + 1);
        return end == std::wstring::npos ? std::wstring() : command.substr(start + 1, end - start - 1);
    }
    size_t end = command.find_first_of(L" \t", start);
    return command.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// Whether the command starts this very executable (file names compare without regard to case).
bool startsThisExecutable(std::wstring const& command) {
    std::wstring program = commandProgram(command);
    std::wstring self = EnvironmentUtils::getPathToExecutable();
    return !program.empty() && !self.empty() &&
           CompareStringOrdinal(program.data(), static_cast<int>(program.size()), self.data(),
                                static_cast<int>(self.size()), TRUE) == CSTR_EQUAL;
}

// One value that a registration step writes: a text, or a 32-bit number.
struct StepValue {
    std::wstring name;
    std::wstring text;
    bool isNumber;
    DWORD number;
};

StepValue textValue(std::wstring name, std::wstring text) {
    return {std::move(name), std::move(text), false, 0};
}
StepValue numberValue(std::wstring name, DWORD number) {
    return {std::move(name), std::wstring(), true, number};
}

struct RegistrationStep {
    std::wstring key;
    std::wstring failure;  // the record when the key can't be created or opened
    std::vector<StepValue> values;
};

}  // namespace

void RegistryUtils::RegisterProtocolHandler(std::wstring scheme, std::wstring description) {
    ORVANI_WLOG(DMQ_LOG_DEBUG, L"Registering protocol handler for " << scheme);
    if (!isUrlScheme(scheme)) {
        ORVANI_WLOG(DMQ_LOG_ERROR, L"Refusing to register a protocol handler for a scheme that isn't one: ["
                                       << scheme << L"]");
        return;
    }
    const std::wstring schemeKey = kClassesPrefix + scheme;
    // A fresh tree, so that no sub-key of an earlier registration survives.
    if (!RegDelnode(HKEY_CURRENT_USER, schemeKey))
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Could not delete reg key [HKEY_CLASSES_ROOT\\" << scheme << L"]");

    const std::wstring command = launchCommand();
    auto standard = [](std::wstring const& key) {
        return L"Could not create or open reg key: [" + key + L"]";
    };
    const std::wstring commandKey = schemeKey + kCommandSuffix;
    const std::wstring iconKey = schemeKey + kIconSuffix;
    const RegistrationStep steps[] = {
        {commandKey, standard(commandKey), {textValue(L"", command)}},
        {schemeKey,
         L"Could not create or open reg key [HKEY_CLASSES_ROOT\\" + scheme + L"]",
         {textValue(L"", description), textValue(L"URL Protocol", L""),
          numberValue(L"UseOriginalUrlEncoding", 1)}},
        {iconKey, standard(iconKey), {textValue(L"", EnvironmentUtils::getPathToExecutable())}},
        {kCapabilitiesKey, standard(kCapabilitiesKey), {textValue(L"ApplicationDescription", L"")}},
        {kUrlAssociationsKey, standard(kUrlAssociationsKey), {textValue(scheme, kProgramIdentifier)}},
        {kProgramIdentifierCommandKey, standard(kProgramIdentifierCommandKey), {textValue(L"", command)}},
        {kProgramIdentifierKey, standard(kProgramIdentifierKey), {numberValue(L"UseOriginalUrlEncoding", 1)}},
        {kRegisteredApplicationsKey,
         std::wstring(L"Could not create or open reg key: [ HKEY_CURRENT_USER - ") +
             kRegisteredApplicationsKey + L"\\" + kRegisteredApplicationName + L"]",
         {textValue(kRegisteredApplicationName, kCapabilitiesPath)}},
    };
    for (RegistrationStep const& step : steps) {
        win::RegKey key;
        if (key.create(HKEY_CURRENT_USER, step.key.c_str(), kWriteAccess) != ERROR_SUCCESS) {
            ORVANI_WLOG(DMQ_LOG_WARNING, step.failure);
            continue;
        }
        // The results of the single writes are not examined: a step is as good as its key.
        for (StepValue const& value : step.values) {
            if (value.isNumber)
                (void)key.writeDword(value.name.c_str(), value.number);
            else
                writeCountedString(key.get(), value.name, value.text);
        }
    }
}

void RegistryUtils::removeWindows8UserChoice(std::wstring const& base, std::wstring const& scheme) {
    ValueTexts values;
    {
        win::RegKey choice;
        if (choice.open(HKEY_CURRENT_USER, (base + scheme + L"\\UserChoice\\").c_str(), kReadAccess) !=
            ERROR_SUCCESS)
            return;
        collectValues(choice.get(), &values);
    }
    auto progId = values.find(L"ProgId");
    if (progId == values.end() || progId->second != kProgramIdentifier) return;
    win::RegKey baseKey;
    if (baseKey.open(HKEY_CURRENT_USER, base.c_str(), kSetValueAccess) != ERROR_SUCCESS) return;
    if (!RegDelnode(baseKey.get(), scheme))
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Could not delete reg key [" << base << L"]");
}

void RegistryUtils::UnRegisterProtocolHandler(std::wstring scheme, std::wstring) {
    ORVANI_WLOG(DMQ_LOG_DEBUG, L"UnRegistering protocol handler for " << scheme);
    if (!isUrlScheme(scheme)) {
        ORVANI_WLOG(DMQ_LOG_ERROR, L"Refusing to unregister a protocol handler for a scheme that isn't one: ["
                                       << scheme << L"]");
        return;
    }
    {
        win::RegKey associations;
        if (associations.open(HKEY_CURRENT_USER, kUrlAssociationsKey, kSetValueAccess) == ERROR_SUCCESS)
            (void)associations.deleteValue(scheme.c_str());
    }
    for (const wchar_t* base : kUserChoiceBases) removeWindows8UserChoice(base, scheme);

    // The class keys go only while they start this executable, not another program that has
    // since taken the scheme over.
    const std::wstring schemeKey = kClassesPrefix + scheme;
    if (!startsThisExecutable(
            readRegistryKeyStringValue(HKEY_CURRENT_USER, schemeKey + kCommandSuffix, L"", kFullAccess)))
        return;
    if (!RegDelnode(HKEY_CURRENT_USER, schemeKey))
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Could not delete reg key [HKEY_CURRENT_USER\\" << scheme << L"]");
    // The merged view still shows a machine-wide registration of this executable once the
    // user's is gone.
    if (startsThisExecutable(
            readRegistryKeyStringValue(HKEY_CLASSES_ROOT, scheme + kCommandSuffix, L"", kFullAccess)) &&
        !RegDelnode(HKEY_CLASSES_ROOT, scheme))
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Could not delete reg key [HKEY_CLASSES_ROOT\\" << scheme << L"]");
    // With the user's registration gone, so goes the application's place in the default-programs
    // list, whether or not a machine-wide registration was there too.
    win::RegKey applications;
    if (applications.open(HKEY_CURRENT_USER, kRegisteredApplicationsKey, kSetValueAccess) == ERROR_SUCCESS)
        (void)applications.deleteValue(kRegisteredApplicationName);
    else
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Could not delete reg key [HKEY_CURRENT_USER\\"
                                         << kRegisteredApplicationsKey << L"\\" << kRegisteredApplicationName
                                         << L"]");
}

// ---- Browser click-to-call extensions ----

namespace {

const wchar_t kChromeExtensionKey[] =
    L"SOFTWARE\\Google\\Chrome\\Extensions\\pkcmagiobjhdnlmpaicgkbhjomdlepna";
const wchar_t kChromeExtensionVersion[] = L"11.5";
// The bootstrap key that names the address from which Chrome updates the extension; without it
// the Chrome Web Store's address, from which Chrome updates externally registered extensions.
const char kChromeUpdateUrlProperty[] = "ChromeExtensionUpdateUrl";
const char kDefaultChromeUpdateUrl[] = "https://clients2.google.com/service/update2/crx";

const wchar_t kMozillaExtensionsKey32BitWindows[] = L"Software\\Mozilla\\Firefox\\Extensions\\";
// Under the emulation the key is the one that 64-bit programs see by the first path and the
// 32-bit view names by the second. It is opened through the view: Windows takes the first path
// from a 32-bit process for the same key, but Wine redirects it once more (to
// Wow6432Node\Wow6432Node), where neither Firefox nor the removal finds it. The records name
// the key by the first.
const wchar_t kMozillaExtensionsKeyEmulated[] = L"SOFTWARE\\Wow6432Node\\Mozilla\\Firefox\\Extensions\\";
const wchar_t kMozillaExtensionsKeyIn32BitView[] = L"SOFTWARE\\Mozilla\\Firefox\\Extensions\\";
const wchar_t kMozillaExtensionValueName[] = L"@orvanicallsaddon";
const wchar_t kMozillaPackage[] = L"\\Plugins\\CallLinkPlugin\\orvani_calls_add_on-11.5.0002-fx-windows.xpi";

std::wstring chromeUpdateUrl() {
    std::string configured = trim(readBootstrapProperty(kChromeUpdateUrlProperty));
    return toWideString(configured.empty() ? std::string(kDefaultChromeUpdateUrl) : configured);
}

const wchar_t* rootName(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE\\" : L"HKEY_CURRENT_USER\\";
}

}  // namespace

namespace internal {

bool askIsWow64Process() {
    // Looked up at run time: systems without the emulation may lack the function.
    using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    auto isWow64Process = kernel ? reinterpret_cast<IsWow64ProcessFunction>(
                                       reinterpret_cast<void (*)()>(GetProcAddress(kernel, "IsWow64Process")))
                                 : nullptr;
    BOOL emulated = FALSE;
    return isWow64Process && isWow64Process(GetCurrentProcess(), &emulated) && emulated;
}

Seam<EmulationQuery> emulationQuery{&askIsWow64Process};

}  // namespace internal

void RegistryUtils::Click2CallChromeExt(bool registerExtension) {
    ORVANI_WLOG(DMQ_LOG_DEBUG, L"Registering chrome click to call extension");
    if (registerExtension) {
        win::RegKey key;
        if (key.create(HKEY_LOCAL_MACHINE, kChromeExtensionKey, kFullAccess) != ERROR_SUCCESS) {
            ORVANI_WLOG(DMQ_LOG_WARNING, L"Registry key: " << kChromeExtensionKey << L"can't be created");
            return;
        }
        writeCountedString(key.get(), L"update_url", chromeUpdateUrl());
        writeCountedString(key.get(), L"version", kChromeExtensionVersion);
        return;
    }
    ORVANI_WLOG(DMQ_LOG_DEBUG,
                L"Removing Chrome click to call extension registry key: " << kChromeExtensionKey);
    if (!RegDelnode(HKEY_LOCAL_MACHINE, kChromeExtensionKey))
        ORVANI_WLOG(DMQ_LOG_WARNING,
                    L"Could not delete reg key [HKEY_LOCAL_MACHINE\\" << kChromeExtensionKey << L"]");
}

void RegistryUtils::Click2CallMozillaExt(bool registerExtension) {
    ORVANI_WLOG(DMQ_LOG_DEBUG, L"Registering Mozilla click to call extension");
    const bool emulated = internal::emulationQuery.get()();
    const HKEY root = emulated ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const wchar_t* const keyPath =
        emulated ? kMozillaExtensionsKeyEmulated : kMozillaExtensionsKey32BitWindows;
    const wchar_t* const openedPath =
        emulated ? kMozillaExtensionsKeyIn32BitView : kMozillaExtensionsKey32BitWindows;
    const REGSAM view = emulated ? KEY_WOW64_32KEY : 0;
    if (registerExtension) {
        win::RegKey key;
        if (key.create(root, openedPath, kFullAccess | view) != ERROR_SUCCESS) {
            ORVANI_WLOG(DMQ_LOG_WARNING, L"Registry key: " << keyPath << L"can't be created");
            return;
        }
        writeCountedString(key.get(), kMozillaExtensionValueName,
                           FileUtils::getApplicationRunningDirectory() + kMozillaPackage);
        return;
    }
    ORVANI_WLOG(DMQ_LOG_DEBUG, L"Removing Mozilla click to call extension registry key: " << keyPath);
    win::RegKey key;
    if (key.open(root, openedPath, kSetValueAccess | view) != ERROR_SUCCESS) {
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Could not delete reg key [" << rootName(root) << keyPath << L"]");
        return;
    }
    (void)key.deleteValue(kMozillaExtensionValueName);
}

}  // namespace orvaniutils
