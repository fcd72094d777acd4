/* The client's time base (orvaniutils/timeutils.h, TimeUtils) through the C interface: signed
 * 64-bit microseconds since 1970, seconds since 1970 and the Windows time record. Each function
 * gives what the TimeUtils function of the same name gives; the conventions are those of
 * orvaniutils/c/base.h. */
#ifndef ORVANIUTILS_C_TIMEUTILS_H
#define ORVANIUTILS_C_TIMEUTILS_H

#include "orvaniutils/c/base.h"

OU_EXTERN_C_BEGIN

/* The layout of the Windows SYSTEMTIME, which a caller may pass in its place. */
typedef struct OuSystemTime {
    unsigned short year;
    unsigned short month;
    unsigned short dayOfWeek;
    unsigned short day;
    unsigned short hour;
    unsigned short minute;
    unsigned short second;
    unsigned short milliseconds;
} OuSystemTime;

OU_API OuStatus* OU_CALL ou_TimeUtils_UTCNowInMicroseconds(long long* microseconds);
OU_API OuStatus* OU_CALL ou_TimeUtils_LocalNowInMicroseconds(long long* microseconds);
OU_API OuStatus* OU_CALL ou_TimeUtils_UTCNowInIso8601_w(wchar_t* buffer, size_t capacity, size_t* outLength);
OU_API OuStatus* OU_CALL ou_TimeUtils_SystemTimeToMicroseconds(OuSystemTime const* time,
                                                               long long* microseconds);
OU_API OuStatus* OU_CALL ou_TimeUtils_MicrosecondsToSystemTime(long long microseconds, OuSystemTime* time);
OU_API OuStatus* OU_CALL ou_TimeUtils_SystemTimeToTime_t(OuSystemTime const* time, long long* seconds);
OU_API OuStatus* OU_CALL ou_TimeUtils_Time_tToSystemTime(long long seconds, OuSystemTime* time);
OU_API OuStatus* OU_CALL ou_TimeUtils_MicrosecondsToTime_t(long long microseconds, long long* seconds);
OU_API OuStatus* OU_CALL ou_TimeUtils_Time_tToMicroseconds(long long seconds, long long* microseconds);
/* The two LocalToUtc and UtcToLocal: the record forms end in SystemTime. */
OU_API OuStatus* OU_CALL ou_TimeUtils_LocalToUtcSystemTime(OuSystemTime const* localTime,
                                                           OuSystemTime* utcTime);
OU_API OuStatus* OU_CALL ou_TimeUtils_LocalToUtc(long long localMicroseconds, long long* utcMicroseconds);
OU_API OuStatus* OU_CALL ou_TimeUtils_UtcToLocalSystemTime(OuSystemTime const* utcTime,
                                                           OuSystemTime* localTime);
OU_API OuStatus* OU_CALL ou_TimeUtils_UtcToLocal(long long utcMicroseconds, long long* localMicroseconds);
OU_API OuStatus* OU_CALL ou_TimeUtils_getMidnightOnSameDay(long long microseconds, long long* midnight);

OU_EXTERN_C_END

#endif /* ORVANIUTILS_C_TIMEUTILS_H */
