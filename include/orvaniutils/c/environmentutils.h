/* Where the process's executable lies and the environment kind (orvaniutils/environmentutils.h,
 * EnvironmentUtils) through the C interface; the conventions are those of orvaniutils/c/base.h. */
#ifndef ORVANIUTILS_C_ENVIRONMENTUTILS_H
#define ORVANIUTILS_C_ENVIRONMENTUTILS_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

/* The values of EnvironmentType. */
enum { OU_ENVIRONMENT_DEFAULT = 0, OU_ENVIRONMENT_FIRST = 1, OU_ENVIRONMENT_SECOND = 2 };

OU_API OuStatus* OU_CALL ou_EnvironmentUtils_getPathToExecutable_w(wchar_t* buffer, size_t capacity,
                                                                   size_t* outLength);
OU_API OuStatus* OU_CALL ou_EnvironmentUtils_getNameOfExecutable_w(wchar_t* buffer, size_t capacity,
                                                                   size_t* outLength);
OU_API OuStatus* OU_CALL ou_EnvironmentUtils_getLocationOfExecutable_w(wchar_t* buffer, size_t capacity,
                                                                       size_t* outLength);
OU_API OuStatus* OU_CALL ou_EnvironmentUtils_getEnvironmentType(int* environmentType);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_ENVIRONMENTUTILS_H */
