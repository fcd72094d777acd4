// The automation protocol's rules that need no socket: which senders the listener answers (any
// address, since under Wine every datagram on this machine comes from 127.0.0.1; no traffic is
// sent here), a client's index, the text of a received buffer and what a command asks for.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <cstring>
#include <string>

#include "automationprotocol.h"

namespace {

using namespace orvaniutils::automation;

std::uint32_t address(const char* text) {
    bool ok = false;
    const std::uint32_t value = parseAddress(text, ok);
    EXPECT_TRUE(ok) << text;
    return value;
}

TEST(AutomationPeers, OnlyLoopbackAndTheNamedAddressesAreAnswered) {
    struct Case {
        const char* sender;
        const char* server;
        const char* clients;
        bool allowed;
    } const cases[] = {
        {"127.0.0.1", "", "", true},
        {"127.200.3.4", "", "", true},  // the whole loopback range
        {"10.0.0.1", "", "", false},    // a foreign sender
        {"10.0.0.1", "", "10.0.0.2;10.0.0.1", true},
        {"10.0.0.1", "", " 10.0.0.2 ; 10.0.0.1 ", true},  // blanks around list entries
        {"10.0.0.3", "", "10.0.0.2;10.0.0.1", false},
        {"192.0.2.7", "192.0.2.7", "", true},  // the host named in AUTO_SERVER
        {"192.0.2.8", "192.0.2.7", "10.0.0.1", false},
        {"10.0.0.1", "", "10.0.0.1x;;not an address", false},
        {"128.0.0.1", "", "", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(isAllowedPeer(address(c.sender), c.server, c.clients), c.allowed)
            << c.sender << " with server [" << c.server << "] clients [" << c.clients << "]";
}

TEST(AutomationPeers, ClientsAreNumberedInTheSortedOrderOfTheirAddresses) {
    const auto clients = sortedAddressList("10.0.0.2;10.0.0.1");
    ASSERT_EQ(clients.size(), 2u);
    EXPECT_EQ(clientIndexOf("10.0.0.1", clients), 1);
    EXPECT_EQ(clientIndexOf("10.0.0.2", clients), 2);
    EXPECT_EQ(clientIndexOf("10.0.0.3", clients), 0);
    EXPECT_EQ(clientIndexOf("", clients), 0);
    EXPECT_TRUE(sortedAddressList("").empty());
    EXPECT_EQ(sortedAddressList(";127.0.0.3;;127.0.0.2;").size(), 2u);
    EXPECT_EQ(formatAddress(address("127.0.0.9")), "127.0.0.9");
}

TEST(AutomationDatagrams, TextIsReadNoFurtherThanTheBytesReceived) {
    char buffer[1024];
    std::memset(buffer, 'a', sizeof buffer);
    EXPECT_EQ(datagramText(buffer, 1024), std::string(1024, 'a'));  // a full buffer has no NUL
    EXPECT_EQ(datagramText(buffer, 3), "aaa");
    EXPECT_EQ(datagramText(buffer, 0), "");
    EXPECT_EQ(datagramText(buffer, -1), "");  // a failed receive
    buffer[2] = '\0';
    EXPECT_EQ(datagramText(buffer, 10), "aa");
}

TEST(AutomationCommands, EachCommandIsTakenAsTheRulesSay) {
    struct Case {
        const char* command;
        bool started;
        Command::Kind kind;
        unsigned long menuId;
        const char* title;
    } const cases[] = {
        {"[MENU]-[12]", true, Command::kMenu, 12, ""},
        {"[MENU]-[12]", false, Command::kIgnoredBeforeStart, 0, ""},
        {"[MENU]-[0x1F]", true, Command::kMenu, 31, ""},
        {"[MENU]", true, Command::kInvalidCommand, 0, ""},    // no second token
        {"[MENU]-x", true, Command::kInvalidCommand, 0, ""},  // shorter than its brackets
        {"[MENU]-[]", true, Command::kMenu, 0, ""},
        {"[SIGNIN]=x:Main Window;y=z", false, Command::kWindow, 0, "Main Window"},
        {"[SIGNIN]=x:Main Window;y", false, Command::kInvalidFormat, 0, ""},  // a tag and one field
        {"[CLICK]-a:Title;b-c", true, Command::kWindow, 0, "Title"},
        {"[CLICK]-a:Title;b-c", false, Command::kIgnoredBeforeStart, 0, ""},
        {"[CLICK]-a;b:Title-c", true, Command::kInvalidCommand, 0, ""},  // ';' before ':'
        {"[CLICK]-:Title;b-c", true, Command::kInvalidCommand, 0, ""},   // ':' at the start
        {"[CLICK]-aTitleb-c", true, Command::kInvalidCommand, 0, ""},
        {"[CLICK]-a:;b-c", true, Command::kInvalidCommand, 0, ""},  // an empty title names no window
        {"[SIGNIN]=a:;b=c", false, Command::kInvalidCommand, 0, ""},
        {"[CLICK]-a: ;b-c", true, Command::kWindow, 0, " "},
        {"justonetoken", true, Command::kInvalidFormat, 0, ""},
        {"1", true, Command::kInvalidFormat, 0, ""},
    };
    for (auto const& c : cases) {
        const Command parsed = parseCommand(c.command, c.started);
        EXPECT_EQ(parsed.kind, c.kind) << c.command << (c.started ? " started" : " not started");
        EXPECT_EQ(parsed.menuId, c.menuId) << c.command;
        EXPECT_EQ(parsed.windowTitle, c.title) << c.command;
    }
}

// A sign-in carries a password after its window field: records and replies show the tag and
// that field, and of the rest only its length.
TEST(AutomationCommands, SignInCommandsAreShownWithoutWhatFollowsTheWindowField) {
    struct Case {
        std::string command;
        std::string shown;
    } const cases[] = {
        {"[SIGNIN]=x:Main Window;y=alice secret", "[SIGNIN]=x:Main Window;y=<12 bytes>"},
        {"[SIGNIN]=x:Main Window;y=alice=secret=more", "[SIGNIN]=x:Main Window;y=<17 bytes>"},
        {"[SIGNIN]=secret", "[SIGNIN]=<6 bytes>"},  // no window field: only the tag stays
        {"[SIGNIN]=x:Main Window;y=", "[SIGNIN]=x:Main Window;y="},
        {"[SIGNIN]", "[SIGNIN]"},
        {"[SIGNIN]=", "[SIGNIN]="},
        {"pre[SIGNIN]=x:W;y=secret", "pre[SIGNIN]=x:W;y=<6 bytes>"},  // "[SIGNIN]" anywhere chooses "="
        {"=[SIGNIN]=secret", "=[SIGNIN]=<6 bytes>"},                  // an empty tag
        {"[SIGNIN]==secret", "[SIGNIN]==<6 bytes>"},                  // an empty window field
        // Without an "=" field right at the tag, only the tag stays.
        {"[SIGNIN] alice Secret", "[SIGNIN]<13 bytes>"},
        {"[SIGNIN]-x:Main Window;y-Secret", "[SIGNIN]<23 bytes>"},
        {"[SIGNIN] alice Secret=x", "[SIGNIN]<15 bytes>"},
        {"x=secret [SIGNIN]", "x=<15 bytes>"},  // an "=" before the tag hides what follows it
        // A line a client forwards to its host: its number and the command shown alike.
        {"[1]-[SIGNIN]=x:Main Window;y=Secret", "[1]-[SIGNIN]=x:Main Window;y=<6 bytes>"},
        {"[2]-[SIGNIN] alice Secret", "[2]-[SIGNIN]<13 bytes>"},
        {"[CLICK]-a:Title;b-c", "[CLICK]-a:Title;b-c"},  // other commands stay whole
        {"[CLICK]-a:Title;b-secret=x", "[CLICK]-a:Title;b-secret=x"},
        {"", ""},
        {"[SIGNIN]=x:W;y=" + std::string(1000, 'p'), "[SIGNIN]=x:W;y=<1000 bytes>"},
    };
    for (auto const& c : cases) EXPECT_EQ(loggableCommand(c.command), c.shown) << c.command;
}

}  // namespace
