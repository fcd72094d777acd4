/* Compiled, never run: the C interface's headers as C99 and as C++, warnings as errors, with
 * each compiler that can build for Windows here. */
#include "orvaniutils/c/orvaniutils.h"

unsigned int headerCheckAbiVersion(void);
unsigned int headerCheckAbiVersion(void) { return OU_ABI_VERSION + (unsigned int)sizeof(OuLibraryInfo); }
