// An open registry key. Every operation returns the registry's own result code (ERROR_SUCCESS
// on success) and never touches an out-parameter on failure. Header-only, like the other
// owners.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/delayload.h"
#include "win/pathlimits.h"
#include "win/scopedhandle.h"

namespace orvaniutils {
namespace win {

class RegKey {
public:
    RegKey() = default;
    RegKey(RegKey&&) noexcept = default;
    RegKey& operator=(RegKey&&) noexcept = default;

    // Opens an existing key; the key held before is closed either way. With REG_OPTION_OPEN_LINK
    // among the options, a link that the last name of the path names is opened itself instead of
    // its target.
    [[nodiscard]] LONG open(HKEY parent, const wchar_t* subKey, REGSAM access, DWORD options = 0) {
        key_.reset();
        return RegOpenKeyExW(parent, subKey, options, access, key_.receive());
    }

    // Opens the key, creating it and its missing ancestors first. disposition, when given,
    // receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
    [[nodiscard]] LONG create(HKEY parent, const wchar_t* subKey, REGSAM access,
                              DWORD* disposition = nullptr) {
        key_.reset();
        DWORD what = 0;
        LONG result = RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                      key_.receive(), &what);
        if (result == ERROR_SUCCESS && disposition) *disposition = what;
        return result;
    }

    HKEY get() const noexcept { return key_.get(); }
    bool isValid() const noexcept { return key_.isValid(); }
    explicit operator bool() const noexcept { return isValid(); }
    void close() noexcept { key_.reset(); }

    // A REG_SZ or REG_EXPAND_SZ value (not expanded). The text ends at the length the registry
    // reports, less one terminating NUL if the value carries one; a value without terminator
    // is read whole and never past its size. A value that grows between the size query and the
    // read is read again.
    [[nodiscard]] LONG readString(const wchar_t* name, std::wstring* value) const {
        DWORD type = 0;
        std::vector<BYTE> data;
        LONG result = readValue(name, &type, &data);
        if (result != ERROR_SUCCESS) return result;
        if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATATYPE;
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        if (!text.empty()) std::memcpy(&text[0], data.data(), text.size() * sizeof(wchar_t));
        if (!text.empty() && text.back() == L'\0') text.pop_back();
        *value = std::move(text);
        return ERROR_SUCCESS;
    }

    // Any value as the registry holds it: its type and exactly the bytes it reports. A value
    // that grows between the size query and the read is read again.
    [[nodiscard]] LONG readValue(const wchar_t* name, DWORD* type, std::vector<BYTE>* data) const {
        for (;;) {
            DWORD bytes = 0;
            LONG result = RegQueryValueExW(key_.get(), name, nullptr, nullptr, nullptr, &bytes);
            if (result != ERROR_SUCCESS) return result;
            std::vector<BYTE> buffer(bytes);
            DWORD what = 0;
            DWORD read = bytes;
            result = RegQueryValueExW(key_.get(), name, nullptr, &what,
                                      buffer.empty() ? nullptr : buffer.data(), &read);
            if (result == ERROR_MORE_DATA) continue;
            if (result != ERROR_SUCCESS) return result;
            buffer.resize(read);
            *type = what;
            *data = std::move(buffer);
            return ERROR_SUCCESS;
        }
    }

    [[nodiscard]] LONG readDword(const wchar_t* name, DWORD* value) const {
        DWORD type = 0;
        DWORD data = 0;
        DWORD bytes = sizeof(data);
        LONG result =
            RegQueryValueExW(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes);
        // A value too large for a number is no number, whatever its type.
        if (result == ERROR_MORE_DATA) return ERROR_INVALID_DATATYPE;
        if (result != ERROR_SUCCESS) return result;
        if (type != REG_DWORD || bytes != sizeof(data)) return ERROR_INVALID_DATATYPE;
        *value = data;
        return ERROR_SUCCESS;
    }

    // Writes a REG_SZ value with its terminating NUL.
    [[nodiscard]] LONG writeString(const wchar_t* name, std::wstring const& value) const {
        return RegSetValueExW(key_.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    [[nodiscard]] LONG writeDword(const wchar_t* name, DWORD value) const {
        return RegSetValueExW(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof(value));
    }

    [[nodiscard]] LONG deleteValue(const wchar_t* name) const { return RegDeleteValueW(key_.get(), name); }

    // The registry's own name of an open key ("\REGISTRY\USER\<user>\Software\..."); empty
    // when it cannot be had.
    static std::wstring objectName(HKEY key) {
        static const SystemFunction<LONG NTAPI(HANDLE, int, void*, ULONG, ULONG*)> ntQueryKey(L"ntdll.dll",
                                                                                              "NtQueryKey");
        const int kKeyNameInformation = 3;
        if (!ntQueryKey) return std::wstring();
        // A byte count, then at most 32,767 characters without terminator.
        std::vector<ULONG> buffer(1 + (kLongestPath + 1) * sizeof(wchar_t) / sizeof(ULONG));
        ULONG written = 0;
        if (ntQueryKey.get()(key, kKeyNameInformation, buffer.data(),
                             static_cast<ULONG>(buffer.size() * sizeof(ULONG)), &written) != 0 ||
            buffer[0] > (buffer.size() - 1) * sizeof(ULONG))
            return std::wstring();
        return std::wstring(reinterpret_cast<const wchar_t*>(&buffer[1]), buffer[0] / sizeof(wchar_t));
    }

    // Whether the key held is a registry link (made with REG_OPTION_CREATE_LINK and opened with
    // REG_OPTION_OPEN_LINK), told by what the key is: opened again by its own name without the
    // option, a link reaches its target or nothing, any other key itself. Its values tell
    // nothing, as any program that may write to a key can give it a "SymbolicLinkValue". False
    // when the key's name cannot be learnt.
    bool isLink() const {
        std::wstring const name = objectName(key_.get());
        if (name.empty()) return false;
        RegKey reached;
        if (reached.openObject(name, KEY_QUERY_VALUE) != ERROR_SUCCESS) return true;
        return objectName(reached.get()) != name;
    }

    // Deletes the key held, which has no sub-keys and was opened with DELETE access. A link opened
    // with REG_OPTION_OPEN_LINK goes itself and its target stays: the Win32 deletions open the key
    // by its name again, which follows the link.
    [[nodiscard]] LONG deleteOpenKey() const {
        static const SystemFunction<LONG NTAPI(HANDLE)> ntDeleteKey(L"ntdll.dll", "NtDeleteKey");
        static const SystemFunction<ULONG NTAPI(LONG)> toWin32Error(L"ntdll.dll", "RtlNtStatusToDosError");
        if (!ntDeleteKey || !toWin32Error) return static_cast<LONG>(GetLastError());
        return static_cast<LONG>(toWin32Error.get()(ntDeleteKey.get()(key_.get())));
    }

    // Deletes a sub-key with everything under it.
    [[nodiscard]] LONG deleteTree(const wchar_t* subKey) const { return RegDeleteTreeW(key_.get(), subKey); }

    // The names of the direct sub-keys (up to the registry's 255 characters each), in the
    // registry's order.
    [[nodiscard]] LONG subKeyNames(std::vector<std::wstring>* names) const {
        return enumerateNames(names, [this](DWORD index, wchar_t* buffer, DWORD* length) {
            return RegEnumKeyExW(key_.get(), index, buffer, length, nullptr, nullptr, nullptr, nullptr);
        });
    }

    // The names of the values ("" is the default value), in the registry's order.
    [[nodiscard]] LONG valueNames(std::vector<std::wstring>* names) const {
        return enumerateNames(names, [this](DWORD index, wchar_t* buffer, DWORD* length) {
            return RegEnumValueW(key_.get(), index, buffer, length, nullptr, nullptr, nullptr, nullptr);
        });
    }

private:
    // Opens a key by the registry's own name of it, following a link that the name ends in.
    [[nodiscard]] LONG openObject(std::wstring const& name, REGSAM access) {
        struct CountedText {
            USHORT bytes;
            USHORT capacity;
            const wchar_t* text;
        };
        struct ObjectAttributes {
            ULONG size;
            HANDLE root;
            CountedText* name;
            ULONG attributes;
            void* securityDescriptor;
            void* securityQualityOfService;
        };
        static const SystemFunction<LONG NTAPI(HKEY*, ACCESS_MASK, ObjectAttributes*)> ntOpenKey(L"ntdll.dll",
                                                                                                 "NtOpenKey");
        static const SystemFunction<ULONG NTAPI(LONG)> toWin32Error(L"ntdll.dll", "RtlNtStatusToDosError");
        if (!ntOpenKey || !toWin32Error) return static_cast<LONG>(GetLastError());
        if (name.size() > kLongestPath) return ERROR_FILENAME_EXCED_RANGE;
        const ULONG kCaseInsensitive = 0x40;
        CountedText counted{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                            static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.c_str()};
        ObjectAttributes attributes{sizeof(ObjectAttributes), nullptr, &counted,
                                    kCaseInsensitive,         nullptr, nullptr};
        key_.reset();
        return static_cast<LONG>(toWin32Error.get()(ntOpenKey.get()(key_.receive(), access, &attributes)));
    }

    // Value names may be up to 16,383 characters, key names 255.
    static constexpr DWORD kMaxNameLength = 16384;

    template <class Enumerate>
    static LONG enumerateNames(std::vector<std::wstring>* names, Enumerate enumerate) {
        std::vector<std::wstring> found;
        std::wstring buffer(kMaxNameLength + 1, L'\0');
        for (DWORD index = 0;; ++index) {
            DWORD length = kMaxNameLength + 1;
            LONG result = enumerate(index, &buffer[0], &length);
            if (result == ERROR_NO_MORE_ITEMS) break;
            if (result != ERROR_SUCCESS) return result;
            found.emplace_back(buffer.data(), length);
        }
        *names = std::move(found);
        return ERROR_SUCCESS;
    }

    UniqueHKey key_;
};

}  // namespace win
}  // namespace orvaniutils
