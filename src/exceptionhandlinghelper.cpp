#include "logging.h"

ORVANI_LOG_CATEGORY("exception-handling-helper");
