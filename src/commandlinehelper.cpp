#include "logging.h"

ORVANI_LOG_CATEGORY("command-line-helper");
