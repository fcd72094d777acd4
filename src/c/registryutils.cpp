// The registry helpers through the C interface.
#include "orvaniutils/c/registryutils.h"

#include <windows.h>

#include <string>

#include "interface.h"
#include "orvaniutils/registryutils.h"

using namespace orvaniutils::c_interface;
using orvaniutils::RegistryUtils;

namespace {

HKEY rootKey(void* root) { return static_cast<HKEY>(root); }

}  // namespace

extern "C" {

OuStatus* OU_CALL ou_RegistryUtils_getOrvaniRegistryRoot_w(wchar_t* buffer, std::size_t capacity,
                                                           std::size_t* outLength) {
    return guarded(
        [&] { return outText(RegistryUtils::getOrvaniRegistryRoot(), buffer, capacity, outLength); });
}

OuStatus* OU_CALL ou_RegistryUtils_RegDelnode_w(void* root, wchar_t const* subKey, std::size_t subKeyLength,
                                                int* result) {
    return parsed(subKey, subKeyLength, result,
                  [&](std::wstring const& key) { return RegistryUtils::RegDelnode(rootKey(root), key); });
}

OuStatus* OU_CALL ou_RegistryUtils_readRegistryKeyStringValue_w(
    void* root, wchar_t const* subKey, std::size_t subKeyLength, wchar_t const* valueName,
    std::size_t valueNameLength, unsigned long access, wchar_t* buffer, std::size_t capacity,
    std::size_t* outLength) {
    return guarded([&] {
        return outText(
            RegistryUtils::readRegistryKeyStringValue(rootKey(root), input(subKey, subKeyLength).get(),
                                                      input(valueName, valueNameLength).get(), access),
            buffer, capacity, outLength);
    });
}

OuStatus* OU_CALL ou_RegistryUtils_setRegistryKeyStringValue_w(
    void* root, wchar_t const* subKey, std::size_t subKeyLength, wchar_t const* data, std::size_t dataLength,
    wchar_t const* valueName, std::size_t valueNameLength, unsigned long access) {
    return guarded([&]() -> OuStatus* {
        RegistryUtils::setRegistryKeyStringValue(rootKey(root), input(subKey, subKeyLength).get(),
                                                 input(data, dataLength).get(),
                                                 input(valueName, valueNameLength).get(), access);
        return nullptr;
    });
}

OuStatus* OU_CALL ou_RegistryUtils_setRegistryKeyDwordContexts_w(void* root, wchar_t const* subKey,
                                                                 std::size_t subKeyLength,
                                                                 unsigned long contexts,
                                                                 unsigned long access) {
    return guarded([&]() -> OuStatus* {
        RegistryUtils::setRegistryKeyDwordContexts(rootKey(root), input(subKey, subKeyLength).get(), contexts,
                                                   access);
        return nullptr;
    });
}

OuStatus* OU_CALL ou_RegistryUtils_queryKeyforSubKeysAndValues_w(wchar_t const* keyPath, std::size_t length,
                                                                 wchar_t* buffer, std::size_t capacity,
                                                                 std::size_t* outLength) {
    return transformed(keyPath, length, buffer, capacity, outLength, [](std::wstring const& path) {
        return RegistryUtils::queryKeyforSubKeysAndValues(path);
    });
}

}  // extern "C"
