// The executable's environment and the registry helpers: a small key tree of the demo's own
// is written, dumped with its password masked, and deleted again.
#include "orvaniutils/orvaniutils.h"
#include "tour.h"

namespace {

using orvaniutils::EnvironmentUtils;
using orvaniutils::RegistryUtils;
using orvaniutils::toString;

// The first half only reads and prints. The second half stays below one key under
// HKEY_CURRENT_USER, which a user can normally write without elevation, and follows a fixed order:
// write, read back, dump, delete.
void tourRegistry() {
    demo::heading("Executable environment and registry");
    demo::show("executable", toString(EnvironmentUtils::getPathToExecutable()));
    demo::show("name / location", toString(EnvironmentUtils::getNameOfExecutable() + L" / " +
                                           EnvironmentUtils::getLocationOfExecutable()));
    demo::show("environment kind", std::to_string(EnvironmentUtils::getEnvironmentType()));
    demo::show("client's registry root", toString(RegistryUtils::getOrvaniRegistryRoot()));

    const std::wstring demoKey = L"Software\\OrvaniUtilsDemo";
    // The data comes before the value's name in this call: "alice" is stored under UserName.
    // Swapping the two would still compile, as both are strings.
    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, demoKey + L"\\Account", L"alice", L"UserName",
                                             KEY_ALL_ACCESS);
    // The text is chosen to give itself away: if "not-shown" turns up in the dump below, the
    // masking did not work.
    RegistryUtils::setRegistryKeyStringValue(HKEY_CURRENT_USER, demoKey + L"\\Account", L"not-shown",
                                             L"ConnectionPassword", KEY_ALL_ACCESS);
    // No value name is passed; the read below expects it under Contexts. 70000 does not fit in 16
    // bits, so a value cut to that size would come back as 4464.
    RegistryUtils::setRegistryKeyDwordContexts(HKEY_CURRENT_USER, demoKey + L"\\Account", 70000,
                                               KEY_ALL_ACCESS);
    demo::show("read back Contexts", toString(RegistryUtils::readRegistryKeyStringValue(
                                         HKEY_CURRENT_USER, demoKey + L"\\Account", L"Contexts", KEY_READ)));
    // Takes the path without a root key, unlike the calls around it. It has to run before the
    // deletion, while there is still a tree to dump.
    demo::showLines("key tree, passwords masked",
                    toString(RegistryUtils::queryKeyforSubKeysAndValues(demoKey)));
    // The key has a subkey, Account, which a plain RegDeleteKey would refuse to delete, so the
    // helper for whole trees is used. A result of 1 is shown as success.
    demo::show("demo key deleted", demo::yesNo(RegistryUtils::RegDelnode(HKEY_CURRENT_USER, demoKey) == 1));
}

const demo::TourRegistration registration({{90, tourRegistry}});

}  // namespace
