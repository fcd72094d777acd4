/* The dispatcher (orvaniutils/windowsmessagequeuehelper.h) through the C interface: a request
 * is a function pointer and a pointer of the caller's, handed to the function on the UI
 * thread. A request the dispatcher drops unrun (before initialisation, after the UI thread
 * ended) calls `discard` with the pointer instead, so the caller can free what it points to;
 * exactly one of the two is called for every accepted request, `discard` possibly on any
 * thread. The function must not let an exception of its own language escape. */
#ifndef ORVANIUTILS_C_DISPATCHER_H
#define ORVANIUTILS_C_DISPATCHER_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

typedef void(OU_CALL* OuCallback)(void* context);

typedef enum OuDispatchMode OU_ENUM_INT { OU_DIRECT_POST = 0, OU_QUEUED_DISPATCH = 1 } OuDispatchMode;

/* WindowsMessageQueueHelper::initialize, on the UI thread; the mode must be one of the two. */
OU_API OuStatus* OU_CALL ou_Dispatcher_Initialize(OuDispatchMode mode);
OU_API OuStatus* OU_CALL ou_Dispatcher_IsInitialized(int* result);
OU_API OuStatus* OU_CALL ou_Dispatcher_CheckThreadAffinity(int* result);

/* A null function is an OU_INVALID_ARGUMENT (discard is not called); discard may be null.
 * Any other failing call has called discard before it returns. */
OU_API OuStatus* OU_CALL ou_dispatchForExecution(OuCallback function, OuCallback discard, void* context);
OU_API OuStatus* OU_CALL ou_dispatchForExecutionUrgent(OuCallback function, OuCallback discard,
                                                       void* context);
/* Returns once the UI thread has run the function, or dropped it; on the UI thread runs it at
 * once. */
OU_API OuStatus* OU_CALL ou_dispatchForExecution_blockUntilExecuted(OuCallback function, OuCallback discard,
                                                                    void* context);
OU_API OuStatus* OU_CALL ou_runOnMainThread(OuCallback function, OuCallback discard, void* context);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_DISPATCHER_H */
