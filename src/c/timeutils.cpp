// The client's time base through the C interface.
#include "orvaniutils/c/timeutils.h"

#include <windows.h>

#include <cstddef>
#include <cstring>

#include "interface.h"
#include "orvaniutils/timeutils.h"

using namespace orvaniutils::c_interface;
using orvaniutils::TimeUtils;

namespace {

// Both checks guard the memcpy calls below. SYSTEMTIME is eight 16-bit fields, 16 bytes with the
// milliseconds at offset 14. Only the size and the last field are compared, so the order of the
// fields in between has to be kept by hand.
static_assert(sizeof(OuSystemTime) == sizeof(SYSTEMTIME), "OuSystemTime has the layout of SYSTEMTIME");
static_assert(offsetof(OuSystemTime, milliseconds) == offsetof(SYSTEMTIME, wMilliseconds),
              "OuSystemTime has the layout of SYSTEMTIME");

// Copies the bytes instead of casting the pointer, which would read one struct type through
// another. Only null is refused: a month of 13 is copied as it is and left to the TimeUtils
// function.
SYSTEMTIME systemTime(OuSystemTime const* time) {
    if (!time) throw ArgumentError("the time is null");
    SYSTEMTIME converted;
    std::memcpy(&converted, time, sizeof converted);
    return converted;
}

// Writes as many bytes as a SYSTEMTIME has, which the checks above make the size of the target.
void store(SYSTEMTIME const& time, OuSystemTime* target) {
    std::memcpy(&outParameter(target), &time, sizeof time);
}

// Counterpart of valueOf for results that are a whole time record and not a single number.
template <class Function>
OuStatus* recordOf(OuSystemTime* time, Function&& function) noexcept {
    return guarded([&]() -> OuStatus* {
        // The reference is dropped; the call is made here so that the out pointer is dealt with
        // before function does any work.
        outParameter(time);
        // The result is complete before the target is written, and systemTime has copied its input
        // by then, so input and output may be the same record.
        store(function(), time);
        return nullptr;
    });
}

}  // namespace

extern "C" {

OuStatus* OU_CALL ou_TimeUtils_UTCNowInMicroseconds(long long* microseconds) {
    return valueOf(microseconds, [] { return TimeUtils::UTCNowInMicroseconds(); });
}

OuStatus* OU_CALL ou_TimeUtils_LocalNowInMicroseconds(long long* microseconds) {
    return valueOf(microseconds, [] { return TimeUtils::LocalNowInMicroseconds(); });
}

OuStatus* OU_CALL ou_TimeUtils_UTCNowInIso8601_w(wchar_t* buffer, std::size_t capacity,
                                                 std::size_t* outLength) {
    return guarded([&] { return outText(TimeUtils::UTCNowInIso8601(), buffer, capacity, outLength); });
}

OuStatus* OU_CALL ou_TimeUtils_SystemTimeToMicroseconds(OuSystemTime const* time, long long* microseconds) {
    // The conversion sits inside the lambda, so that the error for a null time is thrown within
    // valueOf and not straight out of a C function.
    return valueOf(microseconds, [&] { return TimeUtils::SystemTimeToMicroseconds(systemTime(time)); });
}

OuStatus* OU_CALL ou_TimeUtils_MicrosecondsToSystemTime(long long microseconds, OuSystemTime* time) {
    return recordOf(time, [&] { return TimeUtils::MicrosecondsToSystemTime(microseconds); });
}

OuStatus* OU_CALL ou_TimeUtils_SystemTimeToTime_t(OuSystemTime const* time, long long* seconds) {
    return valueOf(seconds, [&] { return TimeUtils::SystemTimeToTime_t(systemTime(time)); });
}

OuStatus* OU_CALL ou_TimeUtils_Time_tToSystemTime(long long seconds, OuSystemTime* time) {
    // The time record is built by TimeUtils and copied out by recordOf, the same way as for
    // microseconds.
    return recordOf(time, [&] { return TimeUtils::Time_tToSystemTime(seconds); });
}

OuStatus* OU_CALL ou_TimeUtils_MicrosecondsToTime_t(long long microseconds, long long* seconds) {
    // Scaling by 1000000, and any difference in starting point, is left to TimeUtils; do not
    // replace the call with a plain division.
    return valueOf(seconds, [&] { return TimeUtils::MicrosecondsToTime_t(microseconds); });
}

OuStatus* OU_CALL ou_TimeUtils_Time_tToMicroseconds(long long seconds, long long* microseconds) {
    return valueOf(microseconds, [&] { return TimeUtils::Time_tToMicroseconds(seconds); });
}

OuStatus* OU_CALL ou_TimeUtils_LocalToUtcSystemTime(OuSystemTime const* localTime, OuSystemTime* utcTime) {
    // The SYSTEMTIME argument selects the record overload of LocalToUtc; ou_TimeUtils_LocalToUtc
    // reaches the one for microseconds under the same name.
    return recordOf(utcTime, [&] { return TimeUtils::LocalToUtc(systemTime(localTime)); });
}

OuStatus* OU_CALL ou_TimeUtils_LocalToUtc(long long localMicroseconds, long long* utcMicroseconds) {
    return valueOf(utcMicroseconds, [&] { return TimeUtils::LocalToUtc(localMicroseconds); });
}

OuStatus* OU_CALL ou_TimeUtils_UtcToLocalSystemTime(OuSystemTime const* utcTime, OuSystemTime* localTime) {
    return recordOf(localTime, [&] { return TimeUtils::UtcToLocal(systemTime(utcTime)); });
}

OuStatus* OU_CALL ou_TimeUtils_UtcToLocal(long long utcMicroseconds, long long* localMicroseconds) {
    // The number carries no mark of its zone, so converting a value that is already local would
    // shift it a second time.
    return valueOf(localMicroseconds, [&] { return TimeUtils::UtcToLocal(utcMicroseconds); });
}

OuStatus* OU_CALL ou_TimeUtils_getMidnightOnSameDay(long long microseconds, long long* midnight) {
    // Nothing here converts between UTC and local time; the value is passed on in the base the
    // caller gave it.
    return valueOf(midnight, [&] { return TimeUtils::getMidnightOnSameDay(microseconds); });
}

}  // extern "C"
