// TimeUtils: the microsecond and second scales, SYSTEMTIME conversions, the edges of the file
// time's range, and local time in a zone with daylight saving. The ctest registration pins
// the zone with TZ=Europe/Berlin, which Wine reads when the process starts.
#include "orvaniutils/timeutils.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <limits>
#include <string>

#include "support/testsupport.h"

namespace {

using orvaniutils::TimeUtils;

// The LL constants and this type keep every product in 64 bits: a day is 86400 * 1000000 =
// 86400000000 microseconds, which no longer fits in 32.
const long long kMicrosecondsPerSecond = 1000000;
const long long kMicrosecondsPerMinute = 60 * kMicrosecondsPerSecond;
const long long kMicrosecondsPerDay = 86400 * kMicrosecondsPerSecond;
// The file time's range: 1601-01-01 00:00:00 to 30828-09-14 02:48:05.477580.
const long long kFirstMicrosecond = -11644473600000000LL;
// The file time counts 100 ns ticks from 1601 and stops at 2^63 - 1 = 9223372036854775807. Divided
// by 10 that is 922337203685477580 whole microseconds; less the 11644473600000000 between 1601 and
// 1970 it gives this value.
const long long kLastMicrosecond = 910692730085477580LL;
const long long kFirstSecond = -11644473600LL;
// kLastMicrosecond cut to whole seconds; the remaining .477580 s is still inside the range, one
// more full second is not.
const long long kLastSecond = 910692730085LL;
// Equal to kFirstSecond, so the result for a refused time is the same number as the valid result
// for 1601-01-01 00:00:00.
const long long kRefusedSeconds = -11644473600LL;

// The day of the week stays 0, which would mean Sunday; textWithWeekday supplies it where a result
// is compared. Fields are not checked, so that the tests can build impossible dates, but each
// value must fit in a WORD (at most 65535).
SYSTEMTIME makeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int millisecond = 0) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = static_cast<WORD>(millisecond);
    return time;
}

// Every field, the day of the week included, so that results compare as text.
std::string text(SYSTEMTIME const& time) {
    // Large enough for the worst case the tests print: eight fields of 65535 take 40 characters,
    // the separators 6 and " weekday " 9, so 55 and the terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u.%03u weekday %u", time.wYear,
                  time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds,
                  time.wDayOfWeek);
    return buffer;
}

// Takes the time by value, so the weekday is set on a copy and the test's table stays as written.
std::string textWithWeekday(SYSTEMTIME time, int weekday) {
    time.wDayOfWeek = static_cast<WORD>(weekday);
    return text(time);
}

// Month 0 and day 0 occur in no real date, so this text cannot be mistaken for a converted moment.
const std::string kZeroedTime = text(SYSTEMTIME{});

// Reads the clock independently of TimeUtils. The two halves are copied into the union because a
// FILETIME is only guaranteed 4-byte alignment. 116444736000000000 is the number of ticks from
// 1601 to 1970; the cast to signed comes before the subtraction, so a moment before 1970 turns out
// negative instead of wrapping.
long long microsecondsOfFileTime(FILETIME const& fileTime) {
    ULARGE_INTEGER ticks;
    ticks.LowPart = fileTime.dwLowDateTime;
    ticks.HighPart = fileTime.dwHighDateTime;
    return (static_cast<long long>(ticks.QuadPart) - 116444736000000000LL) / 10;
}

// Moments before 1970 are valid file times but give 0 here, the same number as 1970-01-01 itself.
// SystemTimeToTime_t differs: it keeps them as negative seconds.
TEST(SystemTimeToMicroseconds, CountsFrom1970AndGivesZeroBefore) {
    struct Case {
        SYSTEMTIME time;
        long long expected;
    } const cases[] = {
        {makeTime(1970, 1, 1), 0},
        {makeTime(1969, 12, 31, 23, 59, 59), 0},
        {makeTime(1601, 1, 1), 0},
        {makeTime(1970, 1, 1, 0, 0, 1, 500), 1500000},
        {makeTime(1970, 1, 2), kMicrosecondsPerDay},
        {makeTime(2001, 9, 9, 1, 46, 40), 1000000000LL * kMicrosecondsPerSecond},
        {makeTime(2024, 2, 29), 1709164800LL * kMicrosecondsPerSecond},
        {makeTime(30827, 12, 31, 23, 59, 59, 999), 910670515199999000LL},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.expected, TimeUtils::SystemTimeToMicroseconds(c.time)) << text(c.time);
}

// The fraction is dropped toward the past, also below 0: -1 is 23:59:59.999999 of the day before
// and shows as .999, not as 1970-01-01. The last value of the range ends in .477580 and shows as
// .477.
TEST(MicrosecondsToSystemTime, FillsEveryFieldAndDropsTheMicroseconds) {
    struct Case {
        long long microseconds;
        SYSTEMTIME expected;
        int weekday;
    } const cases[] = {
        {0, makeTime(1970, 1, 1), 4},
        {1500000, makeTime(1970, 1, 1, 0, 0, 1, 500), 4},
        {1999999, makeTime(1970, 1, 1, 0, 0, 1, 999), 4},
        {-1, makeTime(1969, 12, 31, 23, 59, 59, 999), 3},
        {1709164800LL * kMicrosecondsPerSecond, makeTime(2024, 2, 29), 4},
        {kFirstMicrosecond, makeTime(1601, 1, 1), 1},
        {kLastMicrosecond, makeTime(30828, 9, 14, 2, 48, 5, 477), 4},
    };
    for (auto const& c : cases)
        EXPECT_EQ(textWithWeekday(c.expected, c.weekday),
                  text(TimeUtils::MicrosecondsToSystemTime(c.microseconds)))
            << c.microseconds;
}

// Half a second before 1970 is -0.5 s and becomes 0, while a full second before becomes -1. The
// 2038 case is 2^31 seconds, one more than a signed 32-bit result could hold.
TEST(SystemTimeToTime_t, CountsSignedSecondsTruncatedTowardZero) {
    struct Case {
        SYSTEMTIME time;
        long long expected;
    } const cases[] = {
        {makeTime(1970, 1, 1), 0},
        {makeTime(1970, 1, 2), 86400},
        {makeTime(1970, 1, 1, 0, 0, 1, 999), 1},
        {makeTime(1969, 12, 31, 23, 59, 59), -1},
        {makeTime(1969, 12, 31, 23, 59, 59, 500), 0},
        {makeTime(1601, 1, 1), kFirstSecond},
        {makeTime(2038, 1, 19, 3, 14, 8), 2147483648LL},
    };
    for (auto const& c : cases) EXPECT_EQ(c.expected, TimeUtils::SystemTimeToTime_t(c.time)) << text(c.time);
}

// The weekday is expected too, counted from Sunday as 0: second 0 is a Thursday (4), and second -1
// falls on the Wednesday before it (3).
TEST(Time_tToSystemTime, GivesTheDateOfTheSecond) {
    struct Case {
        long long seconds;
        SYSTEMTIME expected;
        int weekday;
    } const cases[] = {
        {0, makeTime(1970, 1, 1), 4},
        {86400, makeTime(1970, 1, 2), 5},
        {-1, makeTime(1969, 12, 31, 23, 59, 59), 3},
        {2147483648LL, makeTime(2038, 1, 19, 3, 14, 8), 2},
        {kFirstSecond, makeTime(1601, 1, 1), 1},
        {kLastSecond, makeTime(30828, 9, 14, 2, 48, 5), 4},
    };
    for (auto const& c : cases)
        EXPECT_EQ(textWithWeekday(c.expected, c.weekday), text(TimeUtils::Time_tToSystemTime(c.seconds)))
            << c.seconds;
}

TEST(SecondsAndMicroseconds, ConvertThroughSystemTime) {
    EXPECT_EQ(1, TimeUtils::MicrosecondsToTime_t(1999999));
    EXPECT_EQ(0, TimeUtils::MicrosecondsToTime_t(999));
    EXPECT_EQ(0, TimeUtils::MicrosecondsToTime_t(-1));  // 23:59:59.999 the day before: toward zero
    // Whole seconds before 1970 survive in this direction; only the opposite one, below, gives 0
    // for them.
    EXPECT_EQ(-2, TimeUtils::MicrosecondsToTime_t(-2 * kMicrosecondsPerSecond));
    EXPECT_EQ(kLastSecond, TimeUtils::MicrosecondsToTime_t(kLastMicrosecond));
    EXPECT_EQ(86400 * kMicrosecondsPerSecond, TimeUtils::Time_tToMicroseconds(86400));
    // -1 is a valid second, but the microsecond scale reached from a SYSTEMTIME starts at 1970, so
    // everything earlier yields 0.
    EXPECT_EQ(0, TimeUtils::Time_tToMicroseconds(-1));
    EXPECT_EQ(0, TimeUtils::Time_tToMicroseconds(kFirstSecond));
}

TEST(GetMidnightOnSameDay, GivesTheStartOfTheCalendarDay) {
    long long const afternoon = TimeUtils::SystemTimeToMicroseconds(makeTime(1970, 1, 2, 13, 45, 10, 250));
    EXPECT_EQ(86400000000LL, TimeUtils::getMidnightOnSameDay(afternoon));
    // A value that is already midnight must come back unchanged, and the last microsecond of a
    // day, on the next line, must not round up into the following day.
    EXPECT_EQ(86400000000LL, TimeUtils::getMidnightOnSameDay(86400000000LL));
    EXPECT_EQ(0, TimeUtils::getMidnightOnSameDay(kMicrosecondsPerDay - 1));
    long long const leapDay = 1709164800LL * kMicrosecondsPerSecond;
    EXPECT_EQ(leapDay, TimeUtils::getMidnightOnSameDay(leapDay + 12 * 3600 * kMicrosecondsPerSecond + 7));
    // The midnight before 1970 is on the part of the scale that gives 0.
    EXPECT_EQ(0, TimeUtils::getMidnightOnSameDay(-1));
}

// What the system refuses, and what lies beyond the file time's range, comes back as the
// defined "no value" of each result type.
TEST(RefusedInput, ASystemTimeTheSystemRefusesGivesTheNoValueResults) {
    // Windows refuses also a day past the end of its month (2023-02-29, April 31); Wine takes
    // those and rolls over into the next month, so they are left out here.
    SYSTEMTIME const refused[] = {
        makeTime(2024, 0, 1),
        makeTime(2024, 13, 1),
        makeTime(2024, 1, 0),
        makeTime(2024, 1, 32),
        makeTime(2024, 1, 1, 24),
        makeTime(2024, 1, 1, 0, 60),
        makeTime(2024, 1, 1, 0, 0, 60),
        makeTime(2024, 1, 1, 0, 0, 0, 1000),
        makeTime(1600, 12, 31),
        makeTime(0, 0, 0),
        makeTime(65535, 65535, 65535, 65535, 65535, 65535, 65535),
        // Beyond 2^63 ticks: Windows refuses years after 30827, Wine computes a file time that
        // no conversion takes.
        makeTime(30829, 1, 1),
    };
    // Each function that takes a SYSTEMTIME is tried with each refused value. The all-zero time is
    // one of them, so a "no value" result passed on to another conversion gives "no value" again.
    for (SYSTEMTIME const& time : refused) {
        EXPECT_EQ(0, TimeUtils::SystemTimeToMicroseconds(time)) << text(time);
        EXPECT_EQ(kRefusedSeconds, TimeUtils::SystemTimeToTime_t(time)) << text(time);
        EXPECT_EQ(kZeroedTime, text(TimeUtils::LocalToUtc(time))) << text(time);
        EXPECT_EQ(kZeroedTime, text(TimeUtils::UtcToLocal(time))) << text(time);
    }
}

TEST(RefusedInput, MicrosecondsOutsideTheFileTimeRangeGiveTheNoValueResults) {
    // The neighbours of both ends show that the limits are exact to the microsecond. The extremes
    // of the type show that the range is checked before any arithmetic: multiplied by 10 to get
    // ticks, they would overflow.
    long long const outside[] = {std::numeric_limits<long long>::min(), kFirstMicrosecond - 1,
                                 kLastMicrosecond + 1, std::numeric_limits<long long>::max()};
    for (long long microseconds : outside) {
        EXPECT_EQ(kZeroedTime, text(TimeUtils::MicrosecondsToSystemTime(microseconds))) << microseconds;
        EXPECT_EQ(kRefusedSeconds, TimeUtils::MicrosecondsToTime_t(microseconds)) << microseconds;
        // For the three functions returning microseconds the "no value" is 0, which is also the
        // number of 1970-01-01 00:00; a caller cannot tell the two apart by the result.
        EXPECT_EQ(0, TimeUtils::getMidnightOnSameDay(microseconds)) << microseconds;
        EXPECT_EQ(0, TimeUtils::LocalToUtc(microseconds)) << microseconds;
        EXPECT_EQ(0, TimeUtils::UtcToLocal(microseconds)) << microseconds;
    }
}

TEST(RefusedInput, SecondsOutsideTheFileTimeRangeGiveTheNoValueResults) {
    // As with the microseconds: one step past each end, then the extremes, which would overflow if
    // scaled to ticks before the check.
    long long const outside[] = {std::numeric_limits<long long>::min(), kFirstSecond - 1, kLastSecond + 1,
                                 std::numeric_limits<long long>::max()};
    for (long long seconds : outside) {
        EXPECT_EQ(kZeroedTime, text(TimeUtils::Time_tToSystemTime(seconds))) << seconds;
        EXPECT_EQ(0, TimeUtils::Time_tToMicroseconds(seconds)) << seconds;
    }
}

TEST(Now, UtcMicrosecondsLieBetweenTwoReadingsOfTheSystemClock) {
    FILETIME before, after;
    GetSystemTimeAsFileTime(&before);
    long long const now = TimeUtils::UTCNowInMicroseconds();
    GetSystemTimeAsFileTime(&after);
    // Equality is allowed because the system clock advances in steps, so all three readings can be
    // the same.
    EXPECT_LE(microsecondsOfFileTime(before), now);
    EXPECT_GE(microsecondsOfFileTime(after), now);
}

TEST(Now, Iso8601IsTwentyCharactersOfTheCurrentUtcSecond) {
    FILETIME before, after;
    GetSystemTimeAsFileTime(&before);
    std::wstring const iso = TimeUtils::UTCNowInIso8601();
    GetSystemTimeAsFileTime(&after);
    // 4 + 2 * 5 digits and the 6 separators "--T::Z" make 20, so a fraction of a second or a
    // numeric offset would show up here.
    ASSERT_EQ(20u, iso.size()) << testsupport::utf8(iso);
    EXPECT_EQ(L'Z', iso.back());
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The count of 6 covers only the numbers; swscanf does not report whether the final Z matched,
    // which is why it is checked on its own above.
    ASSERT_EQ(6, std::swscanf(iso.c_str(), L"%4d-%2d-%2dT%2d:%2d:%2dZ", &year, &month, &day, &hour, &minute,
                              &second));
    SYSTEMTIME const parsed = makeTime(year, month, day, hour, minute, second);
    FILETIME parsedFileTime;
    // Also refuses fields that parse but form no time, such as month 13.
    ASSERT_TRUE(SystemTimeToFileTime(&parsed, &parsedFileTime)) << testsupport::utf8(iso);
    long long const parsedSecond = microsecondsOfFileTime(parsedFileTime) / kMicrosecondsPerSecond;
    // Both bounds are cut to whole seconds because the text has no fraction: a reading at 10.7 s
    // would otherwise lie after a text that correctly says 10.
    EXPECT_LE(microsecondsOfFileTime(before) / kMicrosecondsPerSecond, parsedSecond);
    EXPECT_GE(microsecondsOfFileTime(after) / kMicrosecondsPerSecond, parsedSecond);
}

// ---- Local time in Europe/Berlin: +1 hour, +2 hours from the last Sunday of March to the last
// Sunday of October, both switches at 01:00 UTC ----

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(int year, int month, int day) {
    // Years are counted from March, so that the leap day is the last day of a year; January and
    // February belong to the year before.
    year -= month <= 2;
    // Rounds down for negative years too, which keeps yearOfEra between 0 and 399.
    long long const era = (year >= 0 ? year : year - 399) / 400;
    long long const yearOfEra = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for
    // April, 61 for May.
    long long const dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    long long const dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself: era 4, year 369, day of year 306, day of era 135080; 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// 01:00 UTC on the last Sunday of a month with 31 days, in microseconds.
long long switchOnLastSunday(int year, int month) {
    long long const last = daysFromCivil(year, month, 31);
    // Adding 7 before the second remainder keeps the result in 0 to 6 for days before 1970.
    long long const weekday = ((last + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday; 0 is Sunday
    // For March 2026 the 31st is a Tuesday (2), so the switch is on the 29th at 01:00 UTC.
    return (last - weekday) * kMicrosecondsPerDay + 3600 * kMicrosecondsPerSecond;
}

// The Berlin offset in minutes at a UTC moment, from the rule rather than from the system.
long long berlinOffsetMinutes(long long utcMicroseconds) {
    // The UTC year is enough, since both switches lie far from the turn of the year.
    int const year = TimeUtils::MicrosecondsToSystemTime(utcMicroseconds).wYear;
    bool const summer =
        utcMicroseconds >= switchOnLastSunday(year, 3) && utcMicroseconds < switchOnLastSunday(year, 10);
    return summer ? 120 : 60;
}

// On success the length excludes the terminator; if the buffer is too small, the call returns the
// size needed, which is then above 255 and gives an empty string. An unset variable has length 0
// and looks the same, so either way SetUp skips the test.
std::wstring environmentVariable(const wchar_t* name) {
    wchar_t value[256] = {};
    DWORD const length = GetEnvironmentVariableW(name, value, 256);
    return length < 256 ? std::wstring(value, length) : std::wstring();
}

// Runs where the process was started with TZ=Europe/Berlin, as the ctest registration does.
// Wine takes its zone from TZ; so the zone's rules must show, and a zone that does not match
// fails instead of passing on another zone's numbers.
class BerlinTime : public testing::Test {
protected:
    void SetUp() override {
        if (environmentVariable(L"TZ") != L"Europe/Berlin")
            GTEST_SKIP() << "start the process with TZ=Europe/Berlin (ctest does)";
        TIME_ZONE_INFORMATION zone;
        DWORD const state = GetTimeZoneInformation(&zone);
        ASSERT_NE(TIME_ZONE_ID_INVALID, state);
        // The bias is what is added to local time to get UTC, hence negative east of Greenwich. In
        // summer DaylightBias is added to it, which makes -120.
        ASSERT_EQ(-60, zone.Bias) << "the system did not take the zone from TZ";
        ASSERT_EQ(-60, zone.DaylightBias);
        ASSERT_EQ(3, zone.DaylightDate.wMonth);
        ASSERT_EQ(10, zone.StandardDate.wMonth);
        // Signed so that UTC plus the offset is local time: 3600000000 in winter, 7200000000 in
        // summer.
        offsetNow_ = berlinOffsetMinutes(TimeUtils::UTCNowInMicroseconds()) * kMicrosecondsPerMinute;
        // The rule computed here and the system must agree on the season; otherwise the tests
        // below would compare against the wrong offset.
        ASSERT_EQ(offsetNow_ == 120 * kMicrosecondsPerMinute ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD,
                  state);
    }

    // Set by SetUp for each test, since gtest builds a new fixture object every time; the tests
    // assume it holds until they end.
    long long offsetNow_ = 0;
};

// One moment in each season, so whenever the tests run, one of the two has an offset of its own
// that differs from the current one.
const long long kWinterNoon = 1768478400LL * kMicrosecondsPerSecond;  // 2026-01-15 12:00 UTC
const long long kSummerNoon = 1784116800LL * kMicrosecondsPerSecond;  // 2026-07-15 12:00 UTC

// The date's own season plays no part: run in July, noon UTC on 15 January becomes 14:00, not the
// 13:00 that clocks in Berlin showed. Zero and a value before 1970 are shifted like the others,
// without the cut to 0 that SystemTimeToMicroseconds makes.
TEST_F(BerlinTime, TheOffsetInForceNowIsAppliedToEveryDate) {
    for (long long utc : {kWinterNoon, kSummerNoon, 0LL, -kMicrosecondsPerDay * 365}) {
        EXPECT_EQ(utc + offsetNow_, TimeUtils::UtcToLocal(utc)) << utc;
        EXPECT_EQ(utc - offsetNow_, TimeUtils::LocalToUtc(utc)) << utc;
    }
}

// The values 1, -1 and the one ending in 123456 must return to the microsecond, so these forms
// cannot pass through a SYSTEMTIME, which holds only milliseconds. kLastMicrosecond - offsetNow_
// becomes exactly kLastMicrosecond in local time, the highest value still accepted on the way
// back.
TEST_F(BerlinTime, LocalToUtcUndoesUtcToLocalAlsoBefore1970) {
    long long const values[] = {kWinterNoon,
                                kSummerNoon,
                                1,
                                0,
                                -1,
                                -kMicrosecondsPerDay,
                                kFirstMicrosecond + offsetNow_,
                                kLastMicrosecond - offsetNow_,
                                1234567890123456LL};
    for (long long utc : values) EXPECT_EQ(utc, TimeUtils::LocalToUtc(TimeUtils::UtcToLocal(utc))) << utc;
}

TEST_F(BerlinTime, SystemTimeFormsAgreeWithTheMicrosecondForms) {
    // All three are whole milliseconds, so the SYSTEMTIME form loses nothing and the texts can be
    // equal.
    for (long long utc : {kWinterNoon, kSummerNoon, 86400LL * kMicrosecondsPerSecond + 1500000}) {
        SYSTEMTIME const utcTime = TimeUtils::MicrosecondsToSystemTime(utc);
        EXPECT_EQ(text(TimeUtils::MicrosecondsToSystemTime(TimeUtils::UtcToLocal(utc))),
                  text(TimeUtils::UtcToLocal(utcTime)));
        SYSTEMTIME const localTime = TimeUtils::UtcToLocal(utcTime);
        EXPECT_EQ(text(utcTime), text(TimeUtils::LocalToUtc(localTime)));
    }
}

TEST_F(BerlinTime, ShiftsPastTheEndsOfTheFileTimeRangeGiveTheNoValueResults) {
    // East of Greenwich local time is ahead: UTC of the first local moment lies before 1601,
    // local time of the last UTC moment after the range.
    EXPECT_EQ(0, TimeUtils::LocalToUtc(kFirstMicrosecond));
    // Each end fails in one direction only; the two checks at the end of this test shift the same
    // limits inward and get ordinary results.
    EXPECT_EQ(0, TimeUtils::UtcToLocal(kLastMicrosecond));
    EXPECT_EQ(kZeroedTime, text(TimeUtils::LocalToUtc(makeTime(1601, 1, 1))));
    EXPECT_EQ(kFirstMicrosecond + offsetNow_, TimeUtils::UtcToLocal(kFirstMicrosecond));
    EXPECT_EQ(kLastMicrosecond - offsetNow_, TimeUtils::LocalToUtc(kLastMicrosecond));
}

TEST_F(BerlinTime, LocalNowIsTheUtcClockPlusTheOffset) {
    long long const utcBefore = TimeUtils::UTCNowInMicroseconds();
    long long const local = TimeUtils::LocalNowInMicroseconds();
    long long const utcAfter = TimeUtils::UTCNowInMicroseconds();
    // The same bracketing as for the UTC clock, with both bounds moved by the offset.
    EXPECT_LE(utcBefore + offsetNow_, local);
    EXPECT_GE(utcAfter + offsetNow_, local);
}

TEST_F(BerlinTime, MidnightOfALocalValueIsLocalMidnight) {
    // 23:30 UTC is already the next day in Berlin.
    long long const local =
        TimeUtils::UtcToLocal(TimeUtils::SystemTimeToMicroseconds(makeTime(2026, 7, 15, 23, 30)));
    // Local time is 00:30 or 01:30 on the 16th depending on the offset in force, so the expected
    // day is the same in both seasons. The result stays on the local scale: it is the 16th at
    // 00:00 as read on a local clock, not the UTC moment of that midnight.
    EXPECT_EQ(TimeUtils::SystemTimeToMicroseconds(makeTime(2026, 7, 16)),
              TimeUtils::getMidnightOnSameDay(local));
}

}  // namespace
