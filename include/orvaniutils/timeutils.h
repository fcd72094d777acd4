// The client's time base: signed 64-bit microseconds since 1970-01-01 00:00:00, and its
// conversions to and from SYSTEMTIME, seconds since 1970, local time and ISO 8601 text. The
// same scale carries UTC and local wall-clock values; which one a value is, the caller knows.
//
// Every conversion goes through the Windows file time, which covers 1601-01-01 to
// 30828-09-14 02:48:05.4775807 UTC. Where no value can be formed (a SYSTEMTIME the system
// refuses, microseconds or seconds outside that range) the result is:
//   - a SYSTEMTIME with every field 0;
//   - 0 for microseconds (as for times before 1970);
//   - -11644473600 for seconds, the start of the file-time scale.
#pragma once

#include <string>

#include "orvaniutils/export.h"

// The Windows time record, declared as <windows.h> declares it, so that this header does not
// bring in all of Windows; callers that fill or read one include <windows.h>.
typedef struct _SYSTEMTIME SYSTEMTIME;

namespace orvaniutils {

class ORVANIUTILS_API TimeUtils {
public:
    TimeUtils() = delete;

    static long long UTCNowInMicroseconds();
    // The local wall clock on the microsecond scale.
    static long long LocalNowInMicroseconds();
    // "YYYY-MM-DDThh:mm:ssZ", whole seconds.
    static std::wstring UTCNowInIso8601();

    // 0 for a time before 1970; milliseconds are kept.
    static long long SystemTimeToMicroseconds(SYSTEMTIME const& time);
    static SYSTEMTIME MicrosecondsToSystemTime(long long microseconds);
    // Seconds truncated toward zero; negative before 1970.
    static long long SystemTimeToTime_t(SYSTEMTIME const& time);
    static SYSTEMTIME Time_tToSystemTime(long long seconds);
    // Whole seconds, the fraction dropped.
    static long long MicrosecondsToTime_t(long long microseconds);
    // 0 for a time before 1970.
    static long long Time_tToMicroseconds(long long const& seconds);

    // The time zone's offset in force now is applied, daylight saving included, whatever the
    // date being converted.
    static SYSTEMTIME LocalToUtc(SYSTEMTIME const& localTime);
    static long long LocalToUtc(long long localMicroseconds);
    static SYSTEMTIME UtcToLocal(SYSTEMTIME const& utcTime);
    static long long UtcToLocal(long long utcMicroseconds);

    // The start of the same calendar day on the same scale; 0 before 1970.
    static long long getMidnightOnSameDay(long long microseconds);
};

}  // namespace orvaniutils
