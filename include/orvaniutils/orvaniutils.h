// Everything OrvaniUtils.dll exports.
#pragma once

#include "orvaniutils/export.h"
#include "orvaniutils/logger.h"
#include "orvaniutils/sha256.h"
#include "orvaniutils/systemutils.h"
#include "orvaniutils/textutils.h"
