/*
 * Converts between SYSTEMTIME, microseconds since 1970 and seconds since 1970, and between UTC and
 * local time. Apart from the ISO 8601 text, results pass through an optional count of file-time
 * ticks: input is checked on the way in, shifted between zones if asked, and turned into the
 * target form on the way out. A value out of range or refused by Windows becomes an empty optional
 * that later steps hand on, until the last one replaces it with 0, a zeroed SYSTEMTIME or
 * kRefusedSeconds.
 */
#include "orvaniutils/timeutils.h"

#include <windows.h>

#include <cwchar>
#include <limits>
#include <optional>

namespace orvaniutils {

namespace {

// File times count 100-nanosecond ticks from 1601-01-01.
const long long kEpochOffsetTicks = 116444736000000000LL;
const long long kEpochOffsetSeconds = 11644473600LL;
const long long kTicksPerMicrosecond = 10;
const long long kTicksPerSecond = 10000000;
// FileTimeToSystemTime takes file times below 2^63 only.
const long long kMaxTicks = std::numeric_limits<long long>::max();
const long long kMinMicroseconds = -kEpochOffsetTicks / kTicksPerMicrosecond;
// Taking the offset off before dividing ensures that the largest accepted value, times ten plus
// the offset, still fits a signed 64-bit number.
const long long kMaxMicroseconds = (kMaxTicks - kEpochOffsetTicks) / kTicksPerMicrosecond;
const long long kMinSeconds = -kEpochOffsetSeconds;
const long long kMaxSeconds = kMaxTicks / kTicksPerSecond - kEpochOffsetSeconds;
// What a zeroed file time means in seconds; the result for a date the system refuses.
const long long kRefusedSeconds = -kEpochOffsetSeconds;
// Room for the five-digit years that a SYSTEMTIME can carry, and the terminator.
const std::size_t kIso8601Capacity = 24;

// A file time as a number of ticks; nothing where no conversion of the system can take it.
using Ticks = std::optional<long long>;

Ticks ticksOf(FILETIME const& fileTime) {
    ULARGE_INTEGER ticks;
    ticks.LowPart = fileTime.dwLowDateTime;
    ticks.HighPart = fileTime.dwHighDateTime;
    // The local shifts wrap around below 1601 instead of failing; the wrapped value lands here too.
    if (ticks.QuadPart > static_cast<unsigned long long>(kMaxTicks)) return std::nullopt;
    return static_cast<long long>(ticks.QuadPart);
}

FILETIME fileTimeOf(long long ticks) {
    ULARGE_INTEGER value;
    value.QuadPart = static_cast<unsigned long long>(ticks);
    return FILETIME{value.LowPart, value.HighPart};
}

Ticks ticksFromMicroseconds(long long microseconds) {
    // Checked before the arithmetic, which could otherwise overflow; 1 microsecond passes and
    // gives 116444736000000010 ticks.
    if (microseconds < kMinMicroseconds || microseconds > kMaxMicroseconds) return std::nullopt;
    return microseconds * kTicksPerMicrosecond + kEpochOffsetTicks;
}

Ticks ticksFromSeconds(long long seconds) {
    if (seconds < kMinSeconds || seconds > kMaxSeconds) return std::nullopt;
    return (seconds + kEpochOffsetSeconds) * kTicksPerSecond;
}

// Signed, so that times before 1970 come out negative instead of wrapping.
long long microsecondsOrZero(Ticks ticks) {
    // Division truncates toward zero: 15 ticks before 1970 give -1, not -2. An absent value gives
    // 0, the same as 1970 itself.
    return ticks ? (*ticks - kEpochOffsetTicks) / kTicksPerMicrosecond : 0;
}

Ticks ticksFromSystemTime(SYSTEMTIME const& time) {
    FILETIME fileTime{};
    if (!SystemTimeToFileTime(&time, &fileTime)) return std::nullopt;
    return ticksOf(fileTime);
}

// A SYSTEMTIME stops at milliseconds, so finer digits are lost here. The zeroed result has month
// 0, which SystemTimeToFileTime refuses, so a failure is still one when converted again.
SYSTEMTIME systemTimeFromTicks(Ticks ticks) {
    SYSTEMTIME time{};
    if (!ticks) return time;
    FILETIME const fileTime = fileTimeOf(*ticks);
    if (!FileTimeToSystemTime(&fileTime, &time)) return SYSTEMTIME{};
    return time;
}

using FileTimeShift = BOOL(WINAPI*)(FILETIME const*, FILETIME*);

// Serves both directions, as the two system functions share a signature. They apply the zone
// offset in force now, not the one of the date being converted.
Ticks shifted(Ticks ticks, FileTimeShift shift) {
    if (!ticks) return std::nullopt;
    FILETIME const from = fileTimeOf(*ticks);
    FILETIME to{};
    if (!shift(&from, &to)) return std::nullopt;
    return ticksOf(to);
}

Ticks systemTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ticksOf(now);
}

}  // namespace

long long TimeUtils::UTCNowInMicroseconds() { return microsecondsOrZero(systemTimeNow()); }

long long TimeUtils::LocalNowInMicroseconds() {
    return microsecondsOrZero(shifted(systemTimeNow(), FileTimeToLocalFileTime));
}

std::wstring TimeUtils::UTCNowInIso8601() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t text[kIso8601Capacity] = {};
    int const length = std::swprintf(text, kIso8601Capacity, L"%d-%02d-%02dT%02d:%02d:%02dZ", now.wYear,
                                     now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    // A negative length means the text could not be written whole; the result is then empty.
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

long long TimeUtils::SystemTimeToMicroseconds(SYSTEMTIME const& time) {
    // Dates before 1970 give 0 here, whereas SystemTimeToTime_t counts them as negative seconds.
    if (time.wYear < 1970) return 0;
    return microsecondsOrZero(ticksFromSystemTime(time));
}

SYSTEMTIME TimeUtils::MicrosecondsToSystemTime(long long microseconds) {
    return systemTimeFromTicks(ticksFromMicroseconds(microseconds));
}

long long TimeUtils::SystemTimeToTime_t(SYSTEMTIME const& time) {
    Ticks const ticks = ticksFromSystemTime(time);
    return ticks ? (*ticks - kEpochOffsetTicks) / kTicksPerSecond : kRefusedSeconds;
}

SYSTEMTIME TimeUtils::Time_tToSystemTime(long long seconds) {
    return systemTimeFromTicks(ticksFromSeconds(seconds));
}

// Goes through milliseconds, then whole seconds: 1999999 gives 1. Input out of range ends as
// kRefusedSeconds.
long long TimeUtils::MicrosecondsToTime_t(long long microseconds) {
    return SystemTimeToTime_t(MicrosecondsToSystemTime(microseconds));
}

// Negative seconds give 0 through the 1970 check, and so do seconds out of range, whose zeroed
// SYSTEMTIME has year 0.
long long TimeUtils::Time_tToMicroseconds(long long const& seconds) {
    return SystemTimeToMicroseconds(Time_tToSystemTime(seconds));
}

SYSTEMTIME TimeUtils::LocalToUtc(SYSTEMTIME const& localTime) {
    return systemTimeFromTicks(shifted(ticksFromSystemTime(localTime), LocalFileTimeToFileTime));
}

// No SYSTEMTIME is involved, so whole microseconds survive and times before 1970 stay negative.
long long TimeUtils::LocalToUtc(long long localMicroseconds) {
    return microsecondsOrZero(shifted(ticksFromMicroseconds(localMicroseconds), LocalFileTimeToFileTime));
}

SYSTEMTIME TimeUtils::UtcToLocal(SYSTEMTIME const& utcTime) {
    return systemTimeFromTicks(shifted(ticksFromSystemTime(utcTime), FileTimeToLocalFileTime));
}

long long TimeUtils::UtcToLocal(long long utcMicroseconds) {
    return microsecondsOrZero(shifted(ticksFromMicroseconds(utcMicroseconds), FileTimeToLocalFileTime));
}

// Midnight in whichever zone the input counts in, as nothing is shifted: 90061000000 (a day, an
// hour, a minute and a second) gives 86400000000. Input before 1970 gives 0.
long long TimeUtils::getMidnightOnSameDay(long long microseconds) {
    SYSTEMTIME day = MicrosecondsToSystemTime(microseconds);
    day.wHour = 0;
    day.wMinute = 0;
    day.wSecond = 0;
    day.wMilliseconds = 0;
    return SystemTimeToMicroseconds(day);
}

}  // namespace orvaniutils
