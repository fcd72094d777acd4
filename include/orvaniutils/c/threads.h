/* Running a function on the calling thread through a command (orvaniutils/executor.h) and on a
 * thread of its own (orvaniutils/threadhelper.h) through the C interface; the conventions are
 * those of orvaniutils/c/base.h. Functions are a function pointer and a pointer of the
 * caller's, as for the dispatcher (orvaniutils/c/dispatcher.h). */
#ifndef ORVANIUTILS_C_THREADS_H
#define ORVANIUTILS_C_THREADS_H

#include "orvaniutils/c/dispatcher.h"

OU_EXTERN_C_BEGIN

/* Executor::execute of a command whose perform() calls the function; describe names it. */
OU_API OuStatus* OU_CALL ou_Executor_execute(OuCallback perform, void* context, char const* description,
                                             size_t descriptionLength);

typedef struct OuThread OuThread;

/* ThreadHelper::executeOnNewThread: the function runs once on a new thread, which the caller
 * joins and releases. */
OU_API OuStatus* OU_CALL ou_ThreadHelper_executeOnNewThread(OuCallback function, void* context,
                                                            OuThread** thread);
/* Waits for the thread to end (Thread::join); *result as join gives it, 0 when the handle
 * closed cleanly. */
OU_API OuStatus* OU_CALL ou_Thread_Join(OuThread* thread, int* result);
/* Joins the thread when that has not been done, and frees it with its work object. */
OU_API void OU_CALL ou_Thread_Release(OuThread* thread);
/* ThreadHelper::executeOnNewThread with the clean-up left to the library, on the UI thread once
 * the function has returned (the dispatcher must be initialised, or the thread stays). */
OU_API OuStatus* OU_CALL ou_ThreadHelper_executeOnNewThreadAndForget(OuCallback function, void* context);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_THREADS_H */
