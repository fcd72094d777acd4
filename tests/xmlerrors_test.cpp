// The scope that turns libxml2's messages into debug records: what it records, what it counts
// as fatal, how scopes nest, and that it holds only for its own thread.
#include "xmlerrors.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <string>
#include <thread>
#include <vector>

#include "dmqlogger.h"
#include "support/mainlog.h"
#include "support/testsupport.h"
#include "win/xmldocument.h"

namespace {

using orvaniutils::win::UniqueXmlDocument;
using orvaniutils::win::XmlErrorScope;
using testsupport::MainLog;

const char kCategory[] = "xmlerrors.test";

class XmlErrors : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MainLog::instance().started());
        DMQLogger_setDebugEnabled(kCategory, 1);
        // The log is shared by the whole process, so its size now marks where this test's records
        // begin.
        logStart_ = MainLog::instance().size();
    }

    // Gathers this test's records of its own category in order, and on the way checks that they
    // were logged at debug level.
    std::vector<std::string> messages() {
        std::vector<std::string> found;
        for (auto const& record : MainLog::instance().recordsSince(logStart_))
            if (record.category == kCategory) {
                EXPECT_EQ("DEBUG", record.level) << record.message;
                found.push_back(record.message);
            }
        return found;
    }

    DMQLogger* category_ = DMQLogger_getLogger(kCategory);
    size_t logStart_ = 0;
};

// The flags silence the parser's own reporting, yet the tests below still see its errors through
// the scope. Without a recover flag, malformed text gives an empty document.
UniqueXmlDocument parseXml(std::string const& text) {
    return UniqueXmlDocument(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

UniqueXmlDocument parseHtml(std::string const& text) {
    return UniqueXmlDocument(
        htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
}

// Counts what reaches a handler that was in place before a scope.
struct Counting {
    int messages = 0;
    // libxml2 passes back the context registered with the handler, here the Counting object, which
    // must therefore outlive the registration.
    static void XMLCALL onError(void* self, xmlErrorPtr) { ++static_cast<Counting*>(self)->messages; }
};

TEST_F(XmlErrors, MessagesBecomeDebugRecordsOfTheGivenCategory) {
    {
        XmlErrorScope errors(category_);
        // This one text yields two errors, the mismatched tag and the missing end of r. With the
        // direct message below, that makes the three records expected.
        EXPECT_FALSE(parseXml("<r><unclosed></r>"));
        // Goes through libxml2's printf-style channel, which is separate from the structured
        // errors, so the scope has to cover both.
        xmlGenericError(xmlGenericErrorContext, "a direct message %d\n", 42);
    }
    // The parser's domain and code, the line, and its message without the line end.
    std::vector<std::string> recorded = messages();
    ASSERT_EQ(3u, recorded.size());
    EXPECT_EQ("libxml2 fatal error 1/76 at line 1: Opening and ending tag mismatch: unclosed line 1 and r",
              recorded[0]);
    EXPECT_EQ("libxml2 fatal error 1/77 at line 1: Premature end of data in tag r line 1", recorded[1]);
    EXPECT_EQ("libxml2: a direct message 42", recorded[2]);
}

TEST_F(XmlErrors, OnlyWhatStopsTheWorkIsFatal) {
    struct Case {
        const char* what;
        bool html;
        std::string text;
        bool fatal;
    } const cases[] = {
        {"lenient HTML the parser recovers from", true, "<p><b><img src=x></p></i><foo:bar>", false},
        {"HTML nested past the parser's depth limit", true, testsupport::repeated("<div>", 300), true},
        // libxml2 reports these two as fatal errors and reads on (the bytes as ISO-8859-1).
        {"HTML with bytes that are not UTF-8 in a name", true, "<p><i\xFF\xFF>x</i><img src=x></p>", false},
        {"HTML with a name that is not a qualified name", true, "<p><a:0b>x</a:0b><img src=x></p>", false},
        {"well-formed XML", false, "<r><a b='c'/></r>", false},
        {"XML that is not well-formed", false, "<r><a></r>", true},
        {"XML nested past the parser's depth limit", false, testsupport::repeated("<d>", 300), true},
        {"XML with bytes that are not UTF-8", false, "<r>caf\xE9</r>", true},
    };
    for (Case const& c : cases) {
        XmlErrorScope errors(category_);
        UniqueXmlDocument document = c.html ? parseHtml(c.text) : parseXml(c.text);
        EXPECT_EQ(c.fatal, errors.sawFatalError()) << c.what;
    }
}

TEST_F(XmlErrors, AFloodOfMessagesGivesAFewRecords) {
    {
        XmlErrorScope errors(category_);
        parseHtml(testsupport::repeated("<p x=1 x=2>&bogus</q>", 5000));
    }
    std::vector<std::string> recorded = messages();
    // Twenty messages and the closing notice, however many thousand the parser raises. Without the
    // limit, one bad page could fill the log.
    ASSERT_EQ(21u, recorded.size());
    EXPECT_EQ("libxml2: further messages of this call are left out", recorded.back());
}

TEST_F(XmlErrors, NestedScopesPutBackTheHandlersBefore) {
    Counting before;
    xmlSetStructuredErrorFunc(&before, &Counting::onError);
    {
        XmlErrorScope outer(category_);
        {
            XmlErrorScope inner(category_);
            parseXml("<r>");
            EXPECT_TRUE(inner.sawFatalError());
        }
        // The inner scope took the message for itself, so the outer one must not count it. The
        // parse after this shows that the outer scope is in force again once the inner has gone.
        EXPECT_FALSE(outer.sawFatalError());
        parseXml("<r>");
        EXPECT_TRUE(outer.sawFatalError());
    }
    EXPECT_EQ(0, before.messages);
    parseXml("<r>");
    EXPECT_LT(0, before.messages);
    EXPECT_EQ(&before, xmlStructuredErrorContext);
    // The handler points at a local variable, so it is removed before the test returns. Otherwise
    // a later parse on this thread would write to a dead object.
    xmlSetStructuredErrorFunc(nullptr, nullptr);
}

TEST_F(XmlErrors, AScopeHoldsForItsOwnThreadOnly) {
    XmlErrorScope errors(category_);
    Counting other;
    std::thread worker([&] {
        // libxml2 keeps its error handlers per thread, so the worker installs its own and leaves
        // the scope of the test's thread untouched.
        xmlSetStructuredErrorFunc(&other, &Counting::onError);
        parseXml("<r>");
        xmlSetStructuredErrorFunc(nullptr, nullptr);
    });
    // Joined before the counter is read, because the worker changes it without a lock.
    worker.join();
    EXPECT_LT(0, other.messages);
    EXPECT_FALSE(errors.sawFatalError());
    EXPECT_TRUE(messages().empty());
}

}  // namespace
