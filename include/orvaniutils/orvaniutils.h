// Everything OrvaniUtils.dll exports.
#pragma once

#include "orvaniutils/executor.h"
#include "orvaniutils/export.h"
#include "orvaniutils/fileutils.h"
#include "orvaniutils/fipsutils.h"
#include "orvaniutils/htmlimgutils.h"
#include "orvaniutils/httpdownloader.h"
#include "orvaniutils/logger.h"
#include "orvaniutils/mimeutils.h"
#include "orvaniutils/sha256.h"
#include "orvaniutils/spellcheckutils.h"
#include "orvaniutils/systemutils.h"
#include "orvaniutils/textutils.h"
#include "orvaniutils/threadhelper.h"
#include "orvaniutils/timeutils.h"
#include "orvaniutils/urlutils.h"
#include "orvaniutils/windowsmessagequeuehelper.h"
