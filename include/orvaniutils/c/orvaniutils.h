/* OrvaniUtils' C interface: every family it covers. The conventions are in orvaniutils/c/base.h. */
#ifndef ORVANIUTILS_C_ORVANIUTILS_H
#define ORVANIUTILS_C_ORVANIUTILS_H

#include "orvaniutils/c/base.h"
#include "orvaniutils/c/configutils.h"
#include "orvaniutils/c/dispatcher.h"
#include "orvaniutils/c/environmentutils.h"
#include "orvaniutils/c/fileutils.h"
#include "orvaniutils/c/registryutils.h"
#include "orvaniutils/c/securestring.h"
#include "orvaniutils/c/sha256.h"
#include "orvaniutils/c/spellcheckutils.h"
#include "orvaniutils/c/textutils.h"
#include "orvaniutils/c/threads.h"
#include "orvaniutils/c/timeutils.h"
#include "orvaniutils/c/urlutils.h"

#endif /* ORVANIUTILS_C_ORVANIUTILS_H */
