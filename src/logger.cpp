/*
 * Ties a category name to the DMQLogger handle looked up for it once, at construction.
 */
#include "orvaniutils/logger.h"

namespace orvaniutils {

Logger::Logger(const char* name)
    : category(name ? name : ""), handle(DMQLogger_getLogger(category.c_str())) {}

const char* Logger::GetCategory() { return category.c_str(); }

Logger::operator DMQLogger*() { return handle; }

}  // namespace orvaniutils
