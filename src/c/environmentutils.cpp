// Where the process's executable lies and the environment kind through the C interface.
#include "orvaniutils/c/environmentutils.h"

#include <string>

#include "interface.h"
#include "orvaniutils/environmentutils.h"

using namespace orvaniutils::c_interface;
using orvaniutils::EnvironmentUtils;

namespace {

OuStatus* pathText(std::wstring (*getter)(), wchar_t* buffer, std::size_t capacity,
                   std::size_t* outLength) noexcept {
    return guarded([&] { return outText(getter(), buffer, capacity, outLength); });
}

}  // namespace

extern "C" {

OuStatus* OU_CALL ou_EnvironmentUtils_getPathToExecutable_w(wchar_t* buffer, std::size_t capacity,
                                                            std::size_t* outLength) {
    return pathText(&EnvironmentUtils::getPathToExecutable, buffer, capacity, outLength);
}

OuStatus* OU_CALL ou_EnvironmentUtils_getNameOfExecutable_w(wchar_t* buffer, std::size_t capacity,
                                                            std::size_t* outLength) {
    return pathText(&EnvironmentUtils::getNameOfExecutable, buffer, capacity, outLength);
}

OuStatus* OU_CALL ou_EnvironmentUtils_getLocationOfExecutable_w(wchar_t* buffer, std::size_t capacity,
                                                                std::size_t* outLength) {
    return pathText(&EnvironmentUtils::getLocationOfExecutable, buffer, capacity, outLength);
}

OuStatus* OU_CALL ou_EnvironmentUtils_getEnvironmentType(int* environmentType) {
    return valueOf(environmentType, [] { return static_cast<int>(EnvironmentUtils::getEnvironmentType()); });
}

}  // extern "C"
