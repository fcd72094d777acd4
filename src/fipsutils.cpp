#include "logging.h"

ORVANI_LOG_CATEGORY("fips-utils");
