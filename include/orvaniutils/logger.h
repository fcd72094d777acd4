// Log categories for the client's own modules.
#pragma once

#include <string>

#include "dmqlogger.h"
#include "orvaniutils/export.h"

namespace orvaniutils {

// Holds a category name and the logging service's handle for it. Copies share the handle;
// nothing releases it.
class ORVANIUTILS_API Logger {
public:
    explicit Logger(const char* category);

    // The constructor's text, valid as long as this object lives.
    const char* GetCategory();
    operator DMQLogger*();

private:
    std::string category;
    DMQLogger* handle;
};

}  // namespace orvaniutils
