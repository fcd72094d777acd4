#include "logging.h"

ORVANI_LOG_CATEGORY("windows-message-queue-helper");
