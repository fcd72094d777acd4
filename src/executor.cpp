#include "logging.h"

ORVANI_LOG_CATEGORY("executor");
