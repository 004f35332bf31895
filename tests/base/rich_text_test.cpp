#include "common/base/rich_text.h"

#include <gtest/gtest.h>

#include "tests/support/recording_rich_text.h"

namespace qv {
namespace {

using test::RecordingRichTextSink;

TEST(AddRichLine, WritesAPlainLineAfterABoldHeading) {
  RecordingRichTextSink sink;
  TextTools::AddRichLine(sink, "Heading", 12, true, false, RichColour::Blue(), "Arial");
  TextTools::AddRichLine(sink, "body", 8, false, false, RichColour::Black(), "Arial Narrow");
  ASSERT_EQ(sink.Lines().size(), 2u);
  const auto& heading = sink.Lines()[0];
  EXPECT_EQ(heading.text, "Heading");
  EXPECT_EQ(heading.style, (RichTextStyle{true, false}));
  EXPECT_EQ(heading.pointSize, 12);
  EXPECT_EQ(heading.colour, RichColour::Blue());
  EXPECT_EQ(heading.fontName, "Arial");
  const auto& body = sink.Lines()[1];
  EXPECT_EQ(body.style, RichTextStyle{});
  EXPECT_EQ(body.pointSize, 8);
  EXPECT_EQ(body.colour, RichColour::Black());
  EXPECT_EQ(body.fontName, "Arial Narrow");
  EXPECT_EQ(body.firstIndent, 0);
  EXPECT_FALSE(body.bullet);
}

TEST(AddRichLine, TabIndentsAndDoubleUnderscoreMakesABullet) {
  RecordingRichTextSink sink;
  TextTools::AddRichLine(sink, "\tindented\tvalue", 8, false, true, RichColour::Gray(), "Arial");
  TextTools::AddRichLine(sink, "__item__one", 8, false, false, RichColour::Black(), "Arial");
  TextTools::AddRichLine(sink, "after", 8, false, false, RichColour::Black(), "Arial");
  ASSERT_EQ(sink.Lines().size(), 3u);
  EXPECT_EQ(sink.Lines()[0].text, "indentedvalue");
  EXPECT_EQ(sink.Lines()[0].firstIndent, 10);
  EXPECT_FALSE(sink.Lines()[0].bullet);
  EXPECT_EQ(sink.Lines()[0].style, (RichTextStyle{false, true}));
  EXPECT_EQ(sink.Lines()[1].text, "itemone");
  EXPECT_EQ(sink.Lines()[1].firstIndent, 5);
  EXPECT_TRUE(sink.Lines()[1].bullet);
  // Indent and bullet are reset after each line.
  EXPECT_EQ(sink.Lines()[2].firstIndent, 0);
  EXPECT_FALSE(sink.Lines()[2].bullet);
  EXPECT_EQ(sink.FirstIndent(), 0);
  EXPECT_FALSE(sink.Bullet());
}

TEST(AddRichLine, AnEmptyFontNameKeepsTheControlsFont) {
  RecordingRichTextSink sink;
  sink.SetFontName("Courier");
  TextTools::AddRichLine(sink, "x", 8, false, false, RichColour::Black(), "");
  EXPECT_EQ(sink.Lines().at(0).fontName, "Courier");
}

TEST(EnableChildControls, SetsEveryDirectChild) {
  test::RecordingControlContainer box(3);
  EnableChildControls(box, false);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(box.IsChildEnabled(i));
  EnableChildControls(box, true);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(box.IsChildEnabled(i));
  test::RecordingControlContainer empty(0);
  EnableChildControls(empty, false);
}

}  // namespace
}  // namespace qv
