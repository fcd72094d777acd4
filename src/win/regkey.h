// An open registry key. Every operation returns the registry's own result code (ERROR_SUCCESS
// on success) and never touches an out-parameter on failure. Header-only, like the other
// owners.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/delayload.h"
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

    // Whether the key held is a registry link (made with REG_OPTION_CREATE_LINK and opened with
    // REG_OPTION_OPEN_LINK): its target's path is its value "SymbolicLinkValue" of type REG_LINK.
    bool isLink() const {
        DWORD type = REG_NONE;
        return RegQueryValueExW(key_.get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) ==
                   ERROR_SUCCESS &&
               type == REG_LINK;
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
