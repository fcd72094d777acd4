// Image sources of HTML and XHTML texts, including documents built to hurt the parser or the
// walk: deep nesting, huge attributes, entity bombs, nodes that are named like images but are
// not elements.
#include "orvaniutils/htmlimgutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dmqlogger.h"
#include "support/mainlog.h"
#include "support/testsupport.h"

namespace {

using orvaniutils::HtmlImgUtils;
using Entries = std::vector<std::pair<std::string, std::string>>;

const std::string kOpening =
    "<div style=\"overflow-x:auto;overflow-y:hidden;padding-bottom:1.3em\"><img src=\"";
const std::string kClosing = " /></div>";

Entries entriesOf(std::string const& html) {
    auto images = HtmlImgUtils::extractImageSrcPaths(html);
    EXPECT_TRUE(images != nullptr);
    return images ? Entries(images->begin(), images->end()) : Entries();
}

TEST(ExtractImageSrcPaths, ImagesByAltTextInKeyThenDocumentOrder) {
    EXPECT_EQ((Entries{{"a", "2.png"}, {"b", "1.png"}}),
              entriesOf("<p><img alt=\"b\" src=\"1.png\"><img alt=\"a\" src=\"2.png\"></p>"));
    EXPECT_EQ((Entries{{"same", "first.png"}, {"same", "second.png"}}),
              entriesOf("<img alt=same src=first.png><div><img alt=same src=second.png></div>"));
    EXPECT_EQ((Entries{{"", "no-alt.png"}, {"no-src", ""}}),
              entriesOf("<IMG SRC=\"no-alt.png\"><img alt=\"no-src\">"));
    // Entity references are replaced; the HTML parser itself keeps the first of two
    // attributes of one name.
    EXPECT_EQ((Entries{{"x & y", "first"}}), entriesOf("<img src=first alt=\"x &amp; y\" src=second>"));
    EXPECT_EQ((Entries{{"", "broken"}}), entriesOf("<p><b><img src=broken></p></i>"));
}

TEST(ExtractImageSrcPaths, NothingToFindGivesAnEmptyMap) {
    for (std::string const& text : {std::string(), std::string("plain text without markup"),
                                    std::string("<p>no images</p>"), std::string("\xFF\xFE\x00", 3)})
        EXPECT_TRUE(entriesOf(text).empty()) << text;
}

TEST(ExtractImageSrcPaths, OnlyElementsAreImages) {
    // A processing instruction or a comment named like an image is no image.
    EXPECT_TRUE(entriesOf("<p><?img src=\"pi.png\"?><!--img src=x--></p>").empty());
    EXPECT_EQ((Entries{{"", "outer.png"}, {"", "inner.png"}}),
              entriesOf("<img src=outer.png><img src=inner.png></img></img>"));
}

// libxml2's tree builder stops at 256 levels of nested elements; what it built before the cut
// is not the document's list of images, so nothing is given rather than a part.
TEST(ExtractImageSrcPaths, NestingPastTheParsersLimitGivesNoPartialList) {
    struct Case {
        size_t levels;
        Entries expected;
    } const cases[] = {
        {0, {{"after", "a.png"}, {"before", "b.png"}}},
        {200, {{"after", "a.png"}, {"before", "b.png"}}},
        {300, {}},
        {100000, {}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.expected,
                  entriesOf("<img alt=before src=b.png>" + testsupport::repeated("<div>", c.levels) +
                            "<img alt=after src=a.png>"))
            << c.levels << " levels";
}

// The parser reads on after errors that libxml2 calls fatal (bytes that are not UTF-8, which it
// then reads as ISO-8859-1; a name that is no qualified name): such a message is read whole.
TEST(ExtractImageSrcPaths, ErrorsThatTheParserReadsOnAfterDoNotHideTheImages) {
    EXPECT_EQ((Entries{{"caf\xC3\xA9", "a.png"}, {"two", "b.gif"}}),
              entriesOf("<p>Hi<i\xFF\xFF><img alt=\"caf\xE9\" src=\"a.png\"><IMG SRC=b.gif ALT=two></p>"));
    EXPECT_EQ((Entries{{"", "a.png"}}), entriesOf("<p><x:0y>text</x:0y><img src=a.png></p>"));
}

TEST(ExtractImageSrcPaths, HostileDocuments) {
    std::string big(testsupport::kMiB, 'q');
    EXPECT_EQ((Entries{{"big", big}}), entriesOf("<img alt=big src=\"" + big + "\">"));
    std::string many = testsupport::repeated("<img src=x alt=y>", 20000);
    EXPECT_EQ(20000u, entriesOf(many).size());
    std::string bomb =
        "<!DOCTYPE html [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><img alt=\"&c;&c;&c;&c;&c;&c;&c;&c;\" src=x>";
    HtmlImgUtils::extractImageSrcPaths(bomb);
    HtmlImgUtils::extractImageSrcPaths(testsupport::repeated("<img src=\"", 50000));
}

TEST(UpdateSourceToValue, WritesTheMarkedImageWithItsOtherAttributes) {
    std::string document =
        "<body><p>text</p><img name=\"connect_screen_capture\" src=\"old.png\" id=\"x\" "
        "width=\"300\"/></body>";
    std::string expected = kOpening + "new.png\" name=\"connect_screen_capture\" width=\"300\"" + kClosing;
    EXPECT_EQ(78u, kOpening.size());
    EXPECT_EQ(expected, HtmlImgUtils::updateSourceToValue(document, "new.png"));
    EXPECT_EQ(
        kOpening + "n\" NAME=\"x\" name=\"CONNECT_SCREEN_CAPTURE\"" + kClosing,
        HtmlImgUtils::updateSourceToValue("<r><IMG NAME=\"x\" name=\"CONNECT_SCREEN_CAPTURE\"/></r>", "n"));
}

TEST(UpdateSourceToValue, FirstAmongSiblingsOnePerParent) {
    std::string siblings =
        "<r><img name=\"connect_screen_capture\" a=\"1\"/><img name=\"connect_screen_capture\" a=\"2\"/></r>";
    EXPECT_EQ(kOpening + "s\" name=\"connect_screen_capture\" a=\"1\"" + kClosing,
              HtmlImgUtils::updateSourceToValue(siblings, "s"));
    std::string parents =
        "<r><p><img name=\"connect_screen_capture\" a=\"1\"/><img name=\"connect_screen_capture\" "
        "a=\"9\"/></p>"
        "<q><i><img name=\"connect_screen_capture\" a=\"2\"/></i></q></r>";
    EXPECT_EQ(kOpening + "s\" name=\"connect_screen_capture\" a=\"1\"" + kClosing + kOpening +
                  "s\" name=\"connect_screen_capture\" a=\"2\"" + kClosing,
              HtmlImgUtils::updateSourceToValue(parents, "s"));
}

TEST(UpdateSourceToValue, NoMarkedImageOrNoWellFormedDocumentGivesNothing) {
    for (std::string const& document :
         {std::string("<img name=\"connect_screen_capture\" src=\"root.png\"/>"),
          std::string("<r><img name=\"other\" src=\"x\"/><img src=\"unnamed\"/></r>"),
          std::string("<r><img name=\"connect_screen_capture\"></r>"), std::string("not xml"), std::string(),
          std::string("<r><img name=\"connect_screen_capture\"/>"),
          // Named like the marker but not elements.
          std::string("<r><?img name=\"connect_screen_capture\"?><!-- <img name=\"connect_screen_capture\"/> "
                      "--></r>")})
        EXPECT_EQ("", HtmlImgUtils::updateSourceToValue(document, "s")) << document;
}

TEST(UpdateSourceToValue, NeitherTheSourceNorACopiedTextCanAddMarkup) {
    std::string document = "<r><img name=\"connect_screen_capture\" title='say \"hi\" &amp; &lt;b&gt;'/></r>";
    EXPECT_EQ(kOpening +
                  "x&quot; onerror=&quot;alert(1)&quot;&gt;&lt;b&gt;&amp;\" name=\"connect_screen_capture\" "
                  "title=\"say &quot;hi&quot; &amp; &lt;b&gt;\"" +
                  kClosing,
              HtmlImgUtils::updateSourceToValue(document, "x\" onerror=\"alert(1)\"><b>&"));
}

TEST(UpdateSourceToValue, EntitiesStayReferencesAndTheWalkStaysInTheElements) {
    // Neither an image hidden in an entity nor an entity bomb gets past the declaration.
    std::string hidden =
        "<!DOCTYPE r [<!ENTITY e \"<img name='connect_screen_capture' src='x'/>\">]><r><p>&e;</p></r>";
    EXPECT_EQ("", HtmlImgUtils::updateSourceToValue(hidden, "s"));
    std::string bomb =
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY f \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
        "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
        "<r><img name=\"connect_screen_capture\" title=\"&h;\"/><p>&h;&h;&h;</p></r>";
    EXPECT_EQ("", HtmlImgUtils::updateSourceToValue(bomb, "s"));
    // An external DTD is not read (nothing listens there; reading it would fail or hang), and
    // an entity it might declare stays an unknown reference, which is no error then.
    EXPECT_EQ(
        kOpening + "s\" name=\"connect_screen_capture\"" + kClosing,
        HtmlImgUtils::updateSourceToValue("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/none.dtd\"><r>&ext;<img "
                                          "name=\"connect_screen_capture\"/></r>",
                                          "s"));
}

// Every attribute that refers to an entity is expanded anew each time its text is taken, so a
// few kilobytes of references to one large entity would take minutes; a document that declares
// an entity of any kind is refused. A type declaration without entities is no reason to refuse.
TEST(UpdateSourceToValue, ADocumentThatDeclaresEntitiesIsRefused) {
    const std::string image = "<img name=\"connect_screen_capture\" title=\"t\"/>";
    const std::string attack = "<!DOCTYPE r [<!ENTITY e \"" + std::string(20000, 'e') + "\">]><r>" +
                               testsupport::repeated("<img name=\"&e;\" alt=\"&e;\"/>", 50) + image + "</r>";
    for (std::string const& document : std::vector<std::string>{
             attack, "<!DOCTYPE r [<!ENTITY e \"x\">]><r>" + image + "</r>",
             "<!DOCTYPE r [<!ENTITY % p \"x\">]><r>" + image + "</r>",
             "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><r>" + image + "</r>",
             "<!DOCTYPE r [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u.bin\" NDATA n>]><r>" + image +
                 "</r>",
             "<!DOCTYPE r [<!ENTITY e \"x\">]><r><img name=\"connect_screen_capture\" title=\"&e;\"/></r>"})
        EXPECT_EQ("", HtmlImgUtils::updateSourceToValue(document, "s")) << document.substr(0, 120);
    EXPECT_EQ(kOpening + "s\" name=\"connect_screen_capture\" title=\"t\"" + kClosing,
              HtmlImgUtils::updateSourceToValue("<!DOCTYPE r [<!ELEMENT r ANY>]><r>" + image + "</r>", "s"));
}

// The copy is shown by the client: no attribute may bring script along. Event handlers go
// whatever their case or prefix, a style that computes or fetches goes, and so does a value
// that is a script address; a kept attribute keeps the prefix it was written with.
TEST(UpdateSourceToValue, NoCopiedAttributeCarriesScript) {
    struct Case {
        const char* attributes;
        const char* written;
    } const cases[] = {
        {"onerror=\"alert(1)\"", ""},
        {"ONLOAD=\"alert(1)\" OnMouseOver=\"x()\" on=\"1\"", ""},
        {"xmlns:x=\"urn:x\" x:onload=\"alert(1)\"", ""},
        {"y:onload=\"alert(1)\"", ""},
        {"xmlns:x=\"urn:x\" x:title=\"kept\"", " x:title=\"kept\""},
        {"y:title=\"kept\"", " y:title=\"kept\""},
        {"xml:lang=\"de\" width=\"300\"", " xml:lang=\"de\" width=\"300\""},
        {"style=\"width:300px; border:1px solid red\"", " style=\"width:300px; border:1px solid red\""},
        {"style=\"width:expression(alert(1))\"", ""},
        {"STYLE=\"width:EXPRESSION (alert(1))\"", ""},
        {"style=\"width:exp/**/ression(alert(1))\"", ""},
        {"style=\"width:\\65 xpression(alert(1))\"", ""},
        {"style=\"background:URL(http://127.0.0.1/x.png)\"", ""},
        {"style=\"background:u&#114;l(x)\"", ""},
        {"style=\"x:JavaScript:alert(1)\"", ""},
        // A "/*" inside a quoted string opens no comment, so nothing between it and a later
        // "*/" is hidden; a real comment still splits no word.
        {"style=\"a:'/*';width:expression(alert(1));b:'*/'\"", ""},
        {"style='a:\"/*\";background:url(http://127.0.0.1/x.png);b:\"*/\"'", ""},
        {"style=\"a:'/*';width:exp/**/ression(alert(1));b:'*/'\"", ""},
        {"style=\"background:image-set('x.png' 1x)\"", ""},
        {"style=\"background:-webkit-IMAGE-SET(&quot;x.png&quot; 1x)\"", ""},
        {"style=\"background:-moz-image-set('x.png' 1x)\"", ""},
        {"style=\"content:'/* not a comment */';color:red\"",
         " style=\"content:'/* not a comment */';color:red\""},
        {"style=\"color:/* a comment */red\"", " style=\"color:/* a comment */red\""},
        {"xmlns:x=\"urn:x\" x:style=\"width:expression(1)\"", ""},
        {"lowsrc=\"javascript:alert(1)\" dynsrc=\" &#9;Java&#10;Script:alert(1)\" alt=\"vbscript:x\"", ""},
        {"alt=\"a javascript: talk\" title=\"url(x) in text\"",
         " alt=\"a javascript: talk\" title=\"url(x) in text\""},
    };
    for (Case const& c : cases) {
        std::string document =
            std::string("<r><img name=\"connect_screen_capture\" ") + c.attributes + "/></r>";
        EXPECT_EQ(kOpening + "s\" name=\"connect_screen_capture\"" + c.written + kClosing,
                  HtmlImgUtils::updateSourceToValue(document, "s"))
            << c.attributes;
    }
}

TEST(UpdateSourceToValue, HostileDocuments) {
    std::string deep = "<r>" + testsupport::repeated("<d>", 100000) +
                       "<img name=\"connect_screen_capture\"/>" + testsupport::repeated("</d>", 100000) +
                       "</r>";
    EXPECT_EQ("", HtmlImgUtils::updateSourceToValue(deep, "s"));  // deeper than the parser accepts
    std::string big(testsupport::kMiB, 'v');
    EXPECT_EQ(kOpening + "s\" name=\"connect_screen_capture\" data=\"" + big + "\"" + kClosing,
              HtmlImgUtils::updateSourceToValue(
                  "<r><img name=\"connect_screen_capture\" data=\"" + big + "\"/></r>", "s"));
    std::string hugeSource(testsupport::kMiB, '"');
    std::string written =
        HtmlImgUtils::updateSourceToValue("<r><img name=\"connect_screen_capture\"/></r>", hugeSource);
    EXPECT_EQ(kOpening.size() + 6u * testsupport::kMiB + 1 + 30 + kClosing.size(), written.size());
}

// The parser compares each attribute of an element with every earlier one: a text in which one
// element may hold more than the bound is refused whichever way its attributes are written,
// and however a comment, a script or a stray quote would hide them from a reader that took
// every quote for a value.
TEST(HtmlImgUtils, AnElementWithMoreAttributesThanTheBoundIsRefused) {
    const size_t most = HtmlImgUtils::kMostAttributes;
    struct Shape {
        const char* what;
        std::string (*attribute)(size_t);
        const char* before;
        const char* after;
    } const shapes[] = {
        {"quoted", [](size_t i) { return " a" + std::to_string(i) + "=\"v\""; }, "", ""},
        {"unquoted", [](size_t i) { return " a" + std::to_string(i) + "=v"; }, "", ""},
        {"without values", [](size_t i) { return " a" + std::to_string(i); }, "", ""},
        {"values holding markup", [](size_t i) { return " a" + std::to_string(i) + "='>\"<'"; }, "", ""},
        {"without blanks", [](size_t i) { return "a" + std::to_string(i) + "=\"v\""; }, "", ""},
        {"behind a quote in a comment", [](size_t i) { return " a" + std::to_string(i) + "=\"v\""; },
         "<!-- <p x=\" -->", "<!-- \" -->"},
        {"behind a quote in a script", [](size_t i) { return " a" + std::to_string(i) + "=\"v\""; },
         "<script>var s = '<p x=\"';</script>", "<script>s = '\"';</script>"},
        {"after a stray quote", [](size_t i) { return (i == 0 ? " \"x=\"y a" : " a") + std::to_string(i); },
         "", ""},
        // The HTML parser takes every 100 characters of a longer name as one more attribute.
        {"in one long name",
         [](size_t i) { return (i == 0 ? " " : "") + std::string(100, static_cast<char>('a' + i % 26)); }, "",
         ""},
    };
    for (Shape const& shape : shapes) {
        SCOPED_TRACE(shape.what);
        auto html = [&](size_t count) {
            std::string text = std::string(shape.before) + "<p><img alt=a src=\"s.png\"";
            for (size_t i = 0; i < count; ++i) text += shape.attribute(i);
            return text + "></p>" + shape.after;
        };
        EXPECT_EQ((Entries{{"a", "s.png"}}), entriesOf(html(most - 2)));
        EXPECT_TRUE(entriesOf(html(most - 1)).empty());
        EXPECT_TRUE(entriesOf(html(100 * most)).empty());
    }
    auto document = [](size_t count) {
        std::string text = "<r><img name=\"connect_screen_capture\"";
        for (size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"v\"";
        return text + "/></r>";
    };
    std::string written = HtmlImgUtils::updateSourceToValue(document(most - 1), "s");
    EXPECT_EQ(0u, written.find(kOpening));
    EXPECT_NE(std::string::npos, written.find(" a" + std::to_string(most - 2) + "=\"v\"" + kClosing));
    EXPECT_EQ("", HtmlImgUtils::updateSourceToValue(document(most), "s"));
    EXPECT_EQ("", HtmlImgUtils::updateSourceToValue(document(100 * most), "s"));

    // Many elements, each under the bound, are no reason to refuse.
    std::string spread;
    for (size_t image = 0; image < 100; ++image) {
        spread += "<img alt=a" + std::to_string(image) + " src=s.png";
        for (size_t i = 0; i < most - 2; ++i) spread += " b" + std::to_string(i);
        spread += ">";
    }
    EXPECT_EQ(100u, entriesOf(spread).size());
}

// What libxml2 reports, and why a document was refused, goes to the debug log, never to the
// process's standard error.
TEST(HtmlImgUtils, TheParsersMessagesAreDebugRecords) {
    ASSERT_TRUE(testsupport::MainLog::instance().started());
    DMQLogger_setDebugEnabled("html-img-utils", 1);
    size_t logStart = testsupport::MainLog::instance().size();
    EXPECT_TRUE(entriesOf(testsupport::repeated("<div>", 300)).empty());
    EXPECT_EQ("", HtmlImgUtils::updateSourceToValue("<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", "s"));
    EXPECT_EQ("", HtmlImgUtils::updateSourceToValue("<r><unclosed></r>", "s"));
    EXPECT_TRUE(entriesOf("<img" + testsupport::repeated(" a", 300) + ">").empty());
    DMQLogger_setDebugEnabled("html-img-utils", 0);
    std::vector<std::string> messages;
    for (auto const& record : testsupport::MainLog::instance().recordsSince(logStart)) {
        if (record.category != "html-img-utils") continue;
        EXPECT_EQ("DEBUG", record.level) << record.message;
        messages.push_back(record.message);
    }
    auto logged = [&](const char* part) {
        return std::any_of(messages.begin(), messages.end(), [&](std::string const& message) {
            return message.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(logged("Excessive depth in document: 256"));
    EXPECT_TRUE(logged("document refused: it declares the entity e"));
    EXPECT_TRUE(logged("Opening and ending tag mismatch: unclosed"));
    EXPECT_TRUE(logged("document refused: an element may hold more than 256 attributes"));
}

TEST(HtmlImgUtils, ParsesOnManyThreadsAtOnce) {
    std::string html = testsupport::repeated("<p><img alt=a src=b.png></p>", 50);
    std::string document = "<r><p><img name=\"connect_screen_capture\" w=\"1\"/></p></r>";
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                if (HtmlImgUtils::extractImageSrcPaths(html)->size() != 50) ++wrong;
                if (HtmlImgUtils::updateSourceToValue(document, "s").empty()) ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
