#include "orvaniutils/registryutils.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "logging.h"
#include "orvaniutils/textutils.h"
#include "win/regkey.h"

ORVANI_LOG_CATEGORY("registry-utils");

namespace orvaniutils {

namespace {

constexpr REGSAM kReadAccess = KEY_READ;  // 0x20019

// The dump's limits: names and data that don't fit end the listing of a key's values, and a
// key whose path would be longer is left out (which also ends a walk around a link cycle).
constexpr DWORD kDumpValueNameLength = 260;
constexpr DWORD kDumpValueDataBytes = 4096;
constexpr size_t kDumpKeyPathLength = 1024;
// Key names are at most 255 characters; the buffer has room for the terminator too.
constexpr DWORD kKeyNameBufferLength = 256;

const wchar_t kPasswordValueName[] = L"ConnectionPassword";
const wchar_t kMaskedPassword[] = L"*******";

// The Win32 registry functions take NUL-terminated names: a name with a NUL inside would be
// cut there and name another key or value.
bool hasEmbeddedNul(std::wstring const& text) { return text.find(L'\0') != std::wstring::npos; }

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
            listedValueText(type, std::vector<BYTE>(data.begin(), data.begin() + dataBytes));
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

void collectSubKeys(HKEY key, std::wstring const& path, DWORD count, KeyTree* tree) {
    wchar_t name[kKeyNameBufferLength];
    for (DWORD index = 0; index < count; ++index) {
        DWORD nameLength = kKeyNameBufferLength;
        if (RegEnumKeyExW(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            continue;
        std::wstring childName(name, nameLength);
        std::wstring childPath = path + L"\\" + childName;
        if (childPath.size() >= kDumpKeyPathLength) continue;
        win::RegKey child;
        if (child.open(key, childName.c_str(), kReadAccess) != ERROR_SUCCESS) continue;
        DWORD childCount = subKeyCount(child.get());
        collectValues(child.get(), &(*tree)[childPath]);
        if (childCount > 0) collectSubKeys(child.get(), childPath, childCount, tree);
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

// Each level is opened relative to its parent, so neither the depth of the tree nor the length
// of its paths is bounded by a buffer; path is only for the records.
int RegistryUtils::regDelnodeRecurse(HKEY parent, std::wstring const& name, std::wstring const& path) {
    if (RegDeleteKeyW(parent, name.c_str()) == ERROR_SUCCESS) {
        ORVANI_WLOG(DMQ_LOG_DEBUG, L"Successfully deleted the key: " << path);
        return 1;
    }
    win::RegKey key;
    LONG opened = key.open(parent, name.c_str(), kReadAccess);
    if (opened == ERROR_FILE_NOT_FOUND) {
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Key not found: " << path);
        return 1;
    }
    if (opened != ERROR_SUCCESS) {
        ORVANI_WLOG(DMQ_LOG_WARNING, L"Error opening key: " << path);
        return 0;
    }
    // Each successful step removes the sub-key at index 0, so index 0 names the next one. A
    // name that comes back after its step succeeded (the key could not be found by that name)
    // would come back forever: that ends the deletion.
    std::wstring previous;
    bool first = true;
    wchar_t childName[kKeyNameBufferLength];
    for (;;) {
        DWORD length = kKeyNameBufferLength;
        if (RegEnumKeyExW(key.get(), 0, childName, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        std::wstring child(childName, length);
        if (!first && child == previous) return 0;
        if (!regDelnodeRecurse(key.get(), child, path + L"\\" + child)) return 0;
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
    LONG created =
        hasEmbeddedNul(subKey) ? ERROR_INVALID_PARAMETER : key.create(root, subKey.c_str(), access);
    if (created != ERROR_SUCCESS) {
        ORVANI_WLOG(DMQ_LOG_DEBUG,
                    L"Registry key with string value was not created, error code: " << created);
        return;
    }
    LONG set = hasEmbeddedNul(valueName) ? ERROR_INVALID_PARAMETER
                                         : RegSetValueExW(key.get(), valueName.c_str(), 0, REG_SZ,
                                                          reinterpret_cast<const BYTE*>(data.data()),
                                                          static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    if (set != ERROR_SUCCESS)
        ORVANI_WLOG(DMQ_LOG_DEBUG, L"Registry key set value failed, error code: " << set);
}

void RegistryUtils::setRegistryKeyDwordContexts(HKEY root, std::wstring const& subKey,
                                                unsigned long const& contexts, unsigned long access) {
    win::RegKey key;
    LONG created =
        hasEmbeddedNul(subKey) ? ERROR_INVALID_PARAMETER : key.create(root, subKey.c_str(), access);
    if (created != ERROR_SUCCESS) {
        ORVANI_WLOG(DMQ_LOG_DEBUG,
                    L"Registry key dword contexts value was not created, error code: " << created);
        return;
    }
    LONG set = key.writeDword(L"Contexts", static_cast<DWORD>(contexts));
    if (set != ERROR_SUCCESS)
        ORVANI_WLOG(DMQ_LOG_DEBUG, L"Registry key set value failed, error code: " << set);
}

std::wstring RegistryUtils::queryKeyforSubKeysAndValues(std::wstring keyPath) {
    if (hasEmbeddedNul(keyPath)) return std::wstring();
    win::RegKey key;
    if (key.open(HKEY_CURRENT_USER, keyPath.c_str(), kReadAccess) != ERROR_SUCCESS) return std::wstring();
    DWORD count = subKeyCount(key.get());
    if (count == 0) return std::wstring();
    KeyTree tree;
    collectValues(key.get(), &tree[keyPath]);
    collectSubKeys(key.get(), keyPath, count, &tree);
    return render(tree);
}

}  // namespace orvaniutils
