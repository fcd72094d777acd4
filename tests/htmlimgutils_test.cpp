// Image sources of HTML and XHTML texts, including documents built to hurt the parser or the
// walk: deep nesting, huge attributes, entity bombs, nodes that are named like images but are
// not elements.
#include "orvaniutils/htmlimgutils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

TEST(ExtractImageSrcPaths, HostileDocuments) {
    std::string deep = testsupport::repeated("<div>", 100000) + "<img alt=deep src=d.png>";
    HtmlImgUtils::extractImageSrcPaths(deep);  // whatever the parser keeps, no crash and no hang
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
    // An image hidden in an entity is not taken: the walk never enters the reference (and
    // through it the document type's declarations).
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
    std::string answer = HtmlImgUtils::updateSourceToValue(bomb, "s");
    EXPECT_LT(answer.size(), 20u * 1024 * 1024);
    // An external DTD is not read (nothing listens there; reading it would fail or hang), and
    // an entity it might declare stays an unknown reference, which is no error then.
    EXPECT_EQ(
        kOpening + "s\" name=\"connect_screen_capture\"" + kClosing,
        HtmlImgUtils::updateSourceToValue("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/none.dtd\"><r>&ext;<img "
                                          "name=\"connect_screen_capture\"/></r>",
                                          "s"));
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
