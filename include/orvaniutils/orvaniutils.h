// Everything OrvaniUtils.dll exports.
#pragma once

#include "orvaniutils/commandlinehelper.h"
#include "orvaniutils/executor.h"
#include "orvaniutils/export.h"
#include "orvaniutils/logger.h"
#include "orvaniutils/securestringutils.h"
#include "orvaniutils/sha256.h"
#include "orvaniutils/systemutils.h"
#include "orvaniutils/textutils.h"
#include "orvaniutils/threadhelper.h"
#include "orvaniutils/timeutils.h"
#include "orvaniutils/urlutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
