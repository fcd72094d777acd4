// Network reachability from the routing tables: tables fed by the test (with and without
// default routes, and every failure code of the fetch), the order of the two families, the
// log records, and that a table is released exactly when a fetch handed one out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/scopedseam.h"
#include "support/systemsupport.h"
#include "systemutils_internal.h"

namespace {

using orvaniutils::SystemUtils;
using testsupport::MainLogCapture;

// Copies exactly four bytes, so the address list must hold at least four. The port goes in without
// byte swapping, which is enough here because the tests need it only to be zero or not.
MIB_IPFORWARD_ROW2 ipv4Row(std::initializer_list<unsigned char> address, unsigned short port = 0,
                           unsigned char prefixLength = 0) {
    // The braces zero every field, next hop and metric included, so ipv4Row({0, 0, 0, 0}) is a
    // complete default route and a test states just what differs from one.
    MIB_IPFORWARD_ROW2 row{};
    row.DestinationPrefix.Prefix.si_family = AF_INET;
    std::memcpy(&row.DestinationPrefix.Prefix.Ipv4.sin_addr, address.begin(), 4);
    row.DestinationPrefix.Prefix.Ipv4.sin_port = port;
    row.DestinationPrefix.PrefixLength = prefixLength;
    return row;
}

// At most 16 bytes fit the address. Those not given stay zero: {0xfe, 0x80} makes fe80:: and an
// empty list makes ::, the IPv6 default route.
MIB_IPFORWARD_ROW2 ipv6Row(std::initializer_list<unsigned char> leadingBytes, unsigned short port = 0) {
    MIB_IPFORWARD_ROW2 row{};
    row.DestinationPrefix.Prefix.si_family = AF_INET6;
    // std::copy, not memcpy: an empty list's begin() may be null.
    std::copy(leadingBytes.begin(), leadingBytes.end(), row.DestinationPrefix.Prefix.Ipv6.sin6_addr.s6_addr);
    row.DestinationPrefix.Prefix.Ipv6.sin6_port = port;
    return row;
}

// What the system's table functions would answer, and what the library did with them.
struct FakeRoutingTables {
    // Each family fails on its own. While a code is not NO_ERROR, the rows of that family are not
    // handed out, whatever they hold.
    DWORD ipv4Code = NO_ERROR, ipv6Code = NO_ERROR;
    std::vector<MIB_IPFORWARD_ROW2> ipv4Rows, ipv6Rows;

    // Families in the order the library asked for them, failed fetches included. It grows over a
    // whole test, so a test that checks call by call clears it in between.
    std::vector<ADDRESS_FAMILY> fetched;
    // Tables that successful fetches made, and pointers that came back for release. TearDown
    // compares the two element by element, so order and number both matter.
    std::vector<void*> handedOut, released;
};

// The system's function signatures leave no room for a context argument, so the two fake functions
// find the running test's tables here. It is set only between SetUp and TearDown; a call outside
// that span would dereference null.
FakeRoutingTables* fake = nullptr;
// A fetch that fails writes this, so that releasing what a failed fetch left shows.
void* const kPoison = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEE0));

// Stands in for the system's fetch. The family is noted before the code is looked at, so an
// attempt that fails still shows in the fetched list.
DWORD WINAPI fakeFetch(ADDRESS_FAMILY family, PMIB_IPFORWARD_TABLE2* table) {
    fake->fetched.push_back(family);
    bool ipv6 = family == AF_INET6;
    DWORD code = ipv6 ? fake->ipv6Code : fake->ipv4Code;
    if (code != NO_ERROR) {
        *table = static_cast<PMIB_IPFORWARD_TABLE2>(kPoison);
        // Returns without adding to handedOut: if the library released the poison anyway, the
        // released list would be longer than handedOut and TearDown would fail.
        return code;
    }
    std::vector<MIB_IPFORWARD_ROW2> const& rows = ipv6 ? fake->ipv6Rows : fake->ipv4Rows;
    // The structure ends in an array that grows with the row count. One row more than needed is
    // allocated, so 2 rows get room for 3 and an empty table is still a block as large as the
    // declared structure.
    size_t size = offsetof(MIB_IPFORWARD_TABLE2, Table) + (rows.size() + 1) * sizeof(MIB_IPFORWARD_ROW2);
    auto* made = static_cast<PMIB_IPFORWARD_TABLE2>(std::calloc(1, size));
    // Zero rows give NumEntries 0 with a valid pointer, which is a different case from a fetch
    // that fails with ERROR_NOT_FOUND.
    made->NumEntries = static_cast<ULONG>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) made->Table[i] = rows[i];
    fake->handedOut.push_back(made);
    *table = made;
    return NO_ERROR;
}

// Notes the pointer first, then frees it. The poison address is recorded but not freed, since it
// never came from calloc and freeing it would crash the test instead of failing it.
VOID WINAPI fakeRelease(PVOID memory) {
    fake->released.push_back(memory);
    if (memory != kPoison) std::free(memory);
}

const orvaniutils::internal::ForwardTableSource kFakeSource{&fakeFetch, &fakeRelease};

// Puts the fake tables in place of the system's for each test and captures the log beside them.
// googletest builds a new fixture per test, so rows, codes and call lists start empty.
class RoutingTables : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here leaves SetUp before fake is set, and googletest then skips the
        // test body, so nothing runs against a null pointer. TearDown still runs and compares two
        // empty lists.
        ASSERT_TRUE(log_.started());
        fake = &tables_;
    }
    void TearDown() override {
        // Every table handed out is released once, and nothing else is.
        EXPECT_EQ(tables_.handedOut, tables_.released);
        fake = nullptr;
    }
    std::vector<std::string> records(const char* level, const char* function) const {
        return log_.records(level, "SystemUtils", function);
    }
    // The summary lines of the form without a mode (both forms have the same qualified name).
    std::vector<std::string> summaries() const {
        std::vector<std::string> lines;
        // The same qualified name also carries the line about trying IPv6, so the prefix test is
        // what separates summaries from it. rfind with position 0 matches at the start of the line
        // only.
        for (std::string& line : records("INFO", "orvaniutils::SystemUtils::isNetworkConnectionAvailable"))
            if (line.rfind("NetworkConnectionAvailable = ", 0) == 0) lines.push_back(line);
        return lines;
    }

    // Members are destroyed in reverse order, so the seam declared last goes before the tables and
    // the log that the fake functions and the tests use.
    MainLogCapture log_;
    FakeRoutingTables tables_;
    testsupport::ScopedSeam<decltype(orvaniutils::internal::forwardTableSource)> fakeSource_{
        orvaniutils::internal::forwardTableSource, &kFakeSource};
};

const std::vector<ADDRESS_FAMILY> kIpv4Only{AF_INET};
const std::vector<ADDRESS_FAMILY> kBoth{AF_INET, AF_INET6};
const char kTryingIpv6[] = "IPv4 Forwarding Table has no valid gateway route, trying IPv6";

TEST_F(RoutingTables, AnIpv4DefaultRouteAnswersBothFormsWithoutLookingAtIpv6) {
    tables_.ipv4Rows = {ipv4Row({10, 0, 0, 0}, 0, 8), ipv4Row({0, 0, 0, 0})};
    EXPECT_TRUE(SystemUtils::isNetworkConnectionAvailable());
    EXPECT_TRUE(SystemUtils::isNetworkConnectionAvailable(L"Dual_Stack"));
    EXPECT_TRUE(SystemUtils::isNetworkConnectionAvailable(L""));
    EXPECT_EQ((std::vector<ADDRESS_FAMILY>{AF_INET, AF_INET, AF_INET}), tables_.fetched);
    EXPECT_EQ(std::vector<std::string>{"NetworkConnectionAvailable = 1"}, summaries());
}

// Prefix length, next hop and the other fields are not looked at: any row to 0.0.0.0 with
// port 0 counts.
TEST_F(RoutingTables, OnlyTheDestinationAddressAndPortMakeADefaultRoute) {
    tables_.ipv4Rows = {ipv4Row({0, 0, 0, 0}, 0, 24)};
    EXPECT_TRUE(SystemUtils::isNetworkConnectionAvailable(L""));
    // Each row misses in one respect: a port of 53, a last byte of 1, a first byte of 127.
    // Comparing only part of the address would let one of the last two through.
    tables_.ipv4Rows = {ipv4Row({0, 0, 0, 0}, 53), ipv4Row({0, 0, 0, 1}), ipv4Row({127, 0, 0, 0}, 0, 8)};
    EXPECT_FALSE(SystemUtils::isNetworkConnectionAvailable(L""));
}

TEST_F(RoutingTables, OnlyAnIpv6DefaultRouteCountsWhenTheModeAsksForIpv6) {
    tables_.ipv4Rows = {ipv4Row({192, 168, 0, 0}, 0, 16)};
    tables_.ipv6Rows = {ipv6Row({0xfe, 0x80}), ipv6Row({})};
    // Without a mode, IPv6 is tried as soon as IPv4 has no default route. The fe80:: row does not
    // count; the :: row after it does.
    EXPECT_TRUE(SystemUtils::isNetworkConnectionAvailable());
    EXPECT_EQ(kBoth, tables_.fetched);
    EXPECT_EQ(std::vector<std::string>{"NetworkConnectionAvailable = 1"}, summaries());

    // Modes compare without regard to case but as a whole: "Dual" and a leading blank do not
    // match. The last entry is passed as a pointer, so it ends at its embedded null and reads as
    // IPV6_ONLY.
    struct Case {
        const wchar_t* mode;
        bool expected;
    } const cases[] = {{L"IPV6_ONLY", true},
                       {L"ipv6_only", true},
                       {L"Dual_Stack", true},
                       {L"DUAL_STACK", true},
                       {L"", false},
                       {L"IPV4_ONLY", false},
                       {L"Dual", false},
                       {L" Dual_Stack", false},
                       {L"IPV6_ONLY\u0000x", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testsupport::utf8(c.mode));
        tables_.fetched.clear();
        EXPECT_EQ(c.expected, SystemUtils::isNetworkConnectionAvailable(c.mode));
        // The expected answer also tells which tables were read, since IPv4 has no default route
        // here: true can come only from the IPv6 table, false from not having asked for it.
        EXPECT_EQ(c.expected ? kBoth : kIpv4Only, tables_.fetched);
    }
    // Once per mode that asked for IPv6; the form with a mode writes no summary.
    std::vector<std::string> info = records("INFO", "orvaniutils::SystemUtils::isNetworkConnectionAvailable");
    // Six records are one summary from the first call and one "trying IPv6" line for each of the
    // five modes expected to be true. The form without a mode falls back without writing that
    // line.
    ASSERT_EQ(6u, info.size());
    EXPECT_EQ("NetworkConnectionAvailable = 1", info[0]);
    for (size_t i = 1; i < info.size(); ++i) EXPECT_EQ(kTryingIpv6, info[i]);
}

TEST_F(RoutingTables, NoDefaultRouteInEitherTableIsNoConnection) {
    tables_.ipv4Rows = {ipv4Row({10, 1, 2, 0}, 0, 24)};
    // ::1 differs from the default route only in its last byte, and the second row only in its
    // port, so both the full 16 bytes and the port must be compared.
    tables_.ipv6Rows = {ipv6Row({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), ipv6Row({}, 80)};
    EXPECT_FALSE(SystemUtils::isNetworkConnectionAvailable());
    EXPECT_FALSE(SystemUtils::isNetworkConnectionAvailable(L"IPV6_ONLY"));
    // Empty tables are successful fetches with no rows. They must answer false like tables without
    // a match, and still be released.
    tables_.ipv4Rows.clear();
    tables_.ipv6Rows.clear();
    EXPECT_FALSE(SystemUtils::isNetworkConnectionAvailable());
    EXPECT_EQ((std::vector<std::string>{"NetworkConnectionAvailable = 0", "NetworkConnectionAvailable = 0"}),
              summaries());
}

TEST_F(RoutingTables, AnEmptyIpv4TableFetchFallsBackToIpv6WithBothRecords) {
    tables_.ipv4Code = ERROR_NOT_FOUND;
    tables_.ipv6Rows = {ipv6Row({})};
    EXPECT_TRUE(SystemUtils::isNetworkConnectionAvailable(L"Dual_Stack"));
    // The whole log is searched rather than one level, because the two records have different
    // levels and their order is what matters here.
    std::string text = log_.text();
    size_t empty = text.find("orvaniutils::checkIPForwardingTable - Unable to get IP Table - IP Table Empty");
    size_t trying = text.find(kTryingIpv6);
    ASSERT_NE(std::string::npos, empty) << text;
    ASSERT_NE(std::string::npos, trying) << text;
    EXPECT_LT(empty, trying);
}

// Walks the failure codes for either family. The digit after "not supported" follows the family, 0
// for IPv4 and 1 for IPv6, and a code without a message of its own must leave no error record.
TEST_F(RoutingTables, EachFailedFetchLogsItsMessageAndReleasesNothing) {
    struct Case {
        DWORD code;
        bool ipv6;
        const char* expected;  // null: nothing is logged
    } const cases[] = {
        {ERROR_NOT_ENOUGH_MEMORY, false, "Unable to get IP Table - Not enough memory"},
        {ERROR_NOT_SUPPORTED, false, "Unable to get IP Table - IM Mode not supported: 0"},
        {ERROR_NOT_SUPPORTED, true, "Unable to get IP Table - IM Mode not supported: 1"},
        {ERROR_INVALID_PARAMETER, true, "Unable to get IP Table - Invalid parameter specified"},
        {ERROR_NOT_FOUND, false, "Unable to get IP Table - IP Table Empty"},
        {ERROR_ACCESS_DENIED, false, nullptr},
        {0xC0000001, true, nullptr},
    };
    // One capture covers all cases, so records add up: the count reaches 5 after the last case.
    // Comparing totals also catches a stray record from a code that should be silent.
    size_t expectedRecords = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        // IPv4 failing falls back to an IPv6 table with a default route; IPv6 failing follows an
        // IPv4 table without one.
        tables_.ipv4Code = c.ipv6 ? DWORD(NO_ERROR) : c.code;
        tables_.ipv6Code = c.ipv6 ? c.code : DWORD(NO_ERROR);
        tables_.ipv4Rows = c.ipv6 ? std::vector<MIB_IPFORWARD_ROW2>{}
                                  : std::vector<MIB_IPFORWARD_ROW2>{ipv4Row({0, 0, 0, 0})};
        tables_.ipv6Rows = {ipv6Row({})};
        // If IPv4 fails, the IPv6 default route makes the answer true. If IPv6 fails, the IPv4
        // table before it was empty and nothing is left to say yes.
        EXPECT_EQ(!c.ipv6, SystemUtils::isNetworkConnectionAvailable(L"IPV6_ONLY"));
        std::vector<std::string> errors = records("ERROR", "orvaniutils::checkIPForwardingTable");
        if (c.expected) ++expectedRecords;
        ASSERT_EQ(expectedRecords, errors.size());
        if (c.expected) {
            EXPECT_EQ(c.expected, errors.back());
        }
    }
    for (void* released : tables_.released) EXPECT_NE(kPoison, released);
}

// The system's own tables: whatever this machine has, the answer and its summary agree.
TEST(SystemRoutingTables, TheAnswerAndItsRecordAgree) {
    MainLogCapture log;
    ASSERT_TRUE(log.started());
    bool available = SystemUtils::isNetworkConnectionAvailable();
    EXPECT_EQ(std::vector<std::string>{available ? "NetworkConnectionAvailable = 1"
                                                 : "NetworkConnectionAvailable = 0"},
              log.records("INFO", "SystemUtils", "orvaniutils::SystemUtils::isNetworkConnectionAvailable"));
    bool ipv4Only = SystemUtils::isNetworkConnectionAvailable(L"");
    // An implication: an IPv4 default route must also satisfy the form without a mode. The reverse
    // need not hold, because a machine may have a default route for IPv6 alone.
    EXPECT_TRUE(!ipv4Only || available);
}

}  // namespace
