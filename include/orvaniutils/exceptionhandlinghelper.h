// Whether exceptions that Windows would swallow inside the client reach the client's own crash
// handling: those thrown in the server side of a COM call, and on 64-bit Windows those thrown
// in window-procedure callbacks that pass through the kernel. Both settings are process-wide;
// the client sets them once at start-up from its main thread. Failures are logged, never
// reported to the caller.
#pragma once

#include "orvaniutils/export.h"

namespace orvaniutils {

class ORVANIUTILS_API ExceptionHandlingHelper {
public:
    // Fixed to int so that any other value (which does nothing) is a valid one.
    enum ExceptionHandlingPolicy : int {
        DisableExceptions = 0,  // the system catches them (its default)
        EnableExceptions = 1    // they propagate to the client
    };

    // Both policies set to EnableExceptions, the callback filter first.
    static void enableAllExceptions();
    // Sets COM's exception-handling option. The calling thread has initialised COM.
    static void setCOMExceptionHandlingPolicy(ExceptionHandlingPolicy policy);
    // Sets the callback filter of the process's exception policy; does nothing (and logs
    // nothing) on systems without that policy.
    static void set64bitExceptionHandlingPolicy(ExceptionHandlingPolicy policy);
};

}  // namespace orvaniutils
