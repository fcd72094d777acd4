// Registry fixtures of the registry tests: a key of the test's own under the current user,
// registry links planted in it, a snapshot of a whole key tree (to compare before and after,
// and to put back), and the records of the library's log.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "dmqlogger.h"
#include "support/testsupport.h"
#include "win/regkey.h"

namespace registrytest {

struct Value {
    DWORD type = 0;
    std::vector<BYTE> data;
    bool operator==(Value const& other) const { return type == other.type && data == other.data; }
};

// Every key of a tree (path relative to the snapshot's root, "" for the root itself) with its
// values. An absent root gives an empty snapshot.
struct Snapshot {
    bool exists = false;
    std::map<std::wstring, std::map<std::wstring, Value>> keys;
    bool operator==(Snapshot const& other) const { return exists == other.exists && keys == other.keys; }
};

inline void captureInto(HKEY key, std::wstring const& path, Snapshot* snapshot) {
    std::map<std::wstring, Value>& values = snapshot->keys[path];
    std::vector<std::wstring> names;
    orvaniutils::win::RegKey view;
    if (view.open(key, nullptr, KEY_READ) != ERROR_SUCCESS) return;
    if (view.valueNames(&names) == ERROR_SUCCESS) {
        for (std::wstring const& name : names) {
            Value value;
            if (view.readValue(name.c_str(), &value.type, &value.data) == ERROR_SUCCESS) values[name] = value;
        }
    }
    std::vector<std::wstring> children;
    if (view.subKeyNames(&children) != ERROR_SUCCESS) return;
    for (std::wstring const& child : children) {
        orvaniutils::win::RegKey childKey;
        if (childKey.open(key, child.c_str(), KEY_READ) != ERROR_SUCCESS) continue;
        captureInto(childKey.get(), path.empty() ? child : path + L"\\" + child, snapshot);
    }
}

// Removes a key with everything under it without entering its links: RegDeleteTreeW follows
// them, into another tree or round a cycle until the stack overflows. A link goes itself.
inline void removeWithoutFollowingLinks(HKEY parent, std::wstring const& name) {
    orvaniutils::win::RegKey key;
    if (key.open(parent, name.c_str(), KEY_READ | DELETE, REG_OPTION_OPEN_LINK) != ERROR_SUCCESS) return;
    std::vector<std::wstring> children;
    if (!key.isLink() && key.subKeyNames(&children) == ERROR_SUCCESS) {
        for (std::wstring const& child : children) removeWithoutFollowingLinks(key.get(), child);
    }
    (void)key.deleteOpenKey();
}

// Whether the key itself is there, a link counting as there even when its target is not.
inline bool existsItself(HKEY root, std::wstring const& path) {
    orvaniutils::win::RegKey key;
    return key.open(root, path.c_str(), KEY_READ, REG_OPTION_OPEN_LINK) == ERROR_SUCCESS;
}

// The registry's own name of an open key, the form a link's target takes.
inline std::wstring objectName(HKEY key) { return orvaniutils::win::RegKey::objectName(key); }

// A registry link under the current user to another key of the current user, made as any
// program of the user can make one (volatile, so that it goes with the session if a test
// dies); removed itself at the end, never its target.
class RegistryLink {
public:
    RegistryLink(std::wstring path, std::wstring const& target) : path_(std::move(path)) {
        removeWithoutFollowingLinks(HKEY_CURRENT_USER, path_);
        orvaniutils::win::RegKey targetKey;
        EXPECT_EQ(ERROR_SUCCESS, targetKey.open(HKEY_CURRENT_USER, target.c_str(), KEY_READ));
        std::wstring const name = objectName(targetKey.get());
        EXPECT_FALSE(name.empty());
        orvaniutils::win::UniqueHKey link;
        EXPECT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr,
                                  REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, link.receive(), nullptr));
        // The target's name without terminator.
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(link.get(), L"SymbolicLinkValue", 0, REG_LINK,
                                                reinterpret_cast<const BYTE*>(name.data()),
                                                static_cast<DWORD>(name.size() * sizeof(wchar_t))));
    }
    ~RegistryLink() { removeWithoutFollowingLinks(HKEY_CURRENT_USER, path_); }
    RegistryLink(RegistryLink const&) = delete;
    RegistryLink& operator=(RegistryLink const&) = delete;

private:
    std::wstring path_;
};

inline Snapshot capture(HKEY root, std::wstring const& path) {
    Snapshot snapshot;
    orvaniutils::win::RegKey key;
    if (key.open(root, path.c_str(), KEY_READ) != ERROR_SUCCESS) return snapshot;
    snapshot.exists = true;
    captureInto(key.get(), L"", &snapshot);
    return snapshot;
}

// Puts the tree back as it was captured: removed when it was absent.
inline void restore(HKEY root, std::wstring const& path, Snapshot const& snapshot) {
    removeWithoutFollowingLinks(root, path);
    if (!snapshot.exists) return;
    for (auto const& key : snapshot.keys) {
        orvaniutils::win::RegKey created;
        std::wstring full = key.first.empty() ? path : path + L"\\" + key.first;
        if (created.create(root, full.c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS) continue;
        for (auto const& value : key.second) {
            RegSetValueExW(created.get(), value.first.c_str(), 0, value.second.type,
                           value.second.data.empty() ? nullptr : value.second.data.data(),
                           static_cast<DWORD>(value.second.data.size()));
        }
    }
}

// Text of a snapshot for failure messages.
inline std::string describe(Snapshot const& snapshot) {
    std::string text = snapshot.exists ? "" : "(absent)\n";
    for (auto const& key : snapshot.keys) {
        text += "[" + testsupport::utf8(key.first) + "]\n";
        for (auto const& value : key.second) {
            text += "  " + testsupport::utf8(value.first) + " type " + std::to_string(value.second.type) +
                    " " + std::to_string(value.second.data.size()) + " bytes\n";
        }
    }
    return text;
}

// A string value's data exactly as stored (bytes / 2 characters, NULs included).
inline std::wstring storedText(Value const& value) {
    std::wstring text(value.data.size() / 2, L'\0');
    if (!text.empty()) memcpy(&text[0], value.data.data(), text.size() * 2);
    return text;
}

// Under Wine the registry adds a terminator to a string value that is written without one
// when the caller's buffer holds a NUL right after the counted text (which std::wstring
// always does); Windows stores the byte count it is given.
inline bool runsUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline std::vector<BYTE> unterminatedString(std::wstring const& text) {
    std::vector<BYTE> bytes(text.size() * 2);
    if (!bytes.empty()) memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

// The data a string value written with a byte count of twice its length reads back as.
inline std::vector<BYTE> storedUnterminated(std::wstring const& text) {
    std::vector<BYTE> bytes = unterminatedString(text);
    if (runsUnderWine() && !text.empty() && text.back() != L'\0') bytes.insert(bytes.end(), 2, 0);
    return bytes;
}

// A key of the test's own, "Software\OrvaniUtilsTests\<name>" under the current user,
// removed before and after.
class TestKey {
public:
    explicit TestKey(std::wstring name) : path_(L"Software\\OrvaniUtilsTests\\" + std::move(name)) {
        removeWithoutFollowingLinks(HKEY_CURRENT_USER, path_);
    }
    ~TestKey() { removeWithoutFollowingLinks(HKEY_CURRENT_USER, path_); }
    TestKey(TestKey const&) = delete;
    TestKey& operator=(TestKey const&) = delete;

    std::wstring const& path() const { return path_; }
    std::wstring sub(std::wstring const& relative) const { return path_ + L"\\" + relative; }

    // Creates the key path (relative to this key) and returns it open.
    orvaniutils::win::RegKey create(std::wstring const& relative = std::wstring()) const {
        orvaniutils::win::RegKey key;
        std::wstring full = relative.empty() ? path_ : sub(relative);
        EXPECT_EQ(ERROR_SUCCESS, key.create(HKEY_CURRENT_USER, full.c_str(), KEY_ALL_ACCESS));
        return key;
    }
    bool exists(std::wstring const& relative = std::wstring()) const {
        orvaniutils::win::RegKey key;
        std::wstring full = relative.empty() ? path_ : sub(relative);
        return key.open(HKEY_CURRENT_USER, full.c_str(), KEY_READ) == ERROR_SUCCESS;
    }

private:
    std::wstring path_;
};

inline LONG setRaw(HKEY key, std::wstring const& name, DWORD type, const void* data, size_t bytes) {
    return RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(bytes));
}

// The main log of this test process, started afresh in a temporary folder.
class LogCapture {
public:
    LogCapture() {
        path_ = dir_.file(L"orvani.log");
        EXPECT_EQ(0, DMQLogger_initialize(dir_.pathUtf8().append("\\orvani.log").c_str()));
    }
    std::string text() const {
        DMQLogger_flush();
        return testsupport::readFile(path_);
    }
    // The number of records at the level ("WARN ", "DEBUG", "ERROR") whose message is exactly
    // the text.
    size_t count(const char* level, std::string const& message) const {
        std::string log = text();
        size_t found = 0;
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            std::string line = log.substr(start, end - start);
            size_t separator = line.find(" - ");
            if (line.find(std::string(" ") + level + " [") != std::string::npos &&
                separator != std::string::npos && line.substr(separator + 3) == message)
                ++found;
            start = end + 1;
        }
        return found;
    }
    size_t countAtLevel(const char* level) const {
        std::string log = text();
        size_t found = 0;
        for (size_t at = log.find(std::string(" ") + level + " ["); at != std::string::npos;
             at = log.find(std::string(" ") + level + " [", at + 1))
            ++found;
        return found;
    }

private:
    testsupport::TempDir dir_;
    std::wstring path_;
};

}  // namespace registrytest
