#include "console/lists/v_list_view_handler.h"

#include <gtest/gtest.h>

#include <cmath>

#include <random>
#include <string>
#include <vector>

#include "console/framework/tova_order.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/console/lists/ordering_check.h"

namespace qv {
namespace {

TreeRowRecord TextRow(std::string caption, std::string second = {}) {
  TreeRowRecord row;
  row.caption = std::move(caption);
  row.secondText = std::move(second);
  return row;
}

TreeRowRecord ExtraRow(std::vector<std::string> texts) {
  TreeRowRecord row;
  row.strings = std::move(texts);
  return row;
}

TEST(ListTexts, CellCaptionAndMultiLineTexts) {
  TreeRowRecord row = TextRow("Name", "first\r\nsecond");
  EXPECT_EQ(VListViewHandler::GetCellText(&row, 0), "Name");
  EXPECT_EQ(VListViewHandler::GetCellText(&row, 1), "");
  EXPECT_EQ(VListViewHandler::GetCellText(nullptr, 0), "");
  EXPECT_EQ(VListViewHandler::GetCaptionText(row, 1), "first...");
  EXPECT_EQ(VListViewHandler::GetMultiLineText(row, 1), "first\nsecond");
  EXPECT_EQ(VListViewHandler::GetCaptionText(TextRow("a", "plain"), 2), "plain");

  TreeRowRecord extra = ExtraRow({"a\r\nb", "b"});
  extra.secondText = "second";
  EXPECT_EQ(VListViewHandler::GetCellText(&extra, 0), "a...");
  EXPECT_EQ(VListViewHandler::GetCellText(&extra, 1), "b");
  EXPECT_EQ(VListViewHandler::GetCellText(&extra, 2), "");
  extra.strings->pop_back();
  EXPECT_EQ(VListViewHandler::GetCellText(&extra, 1), "second");

  EXPECT_EQ(VListViewHandler::CellLineCount("one"), 1);
  EXPECT_EQ(VListViewHandler::CellLineCount("one\ntwo\nthree"), 3);
  EXPECT_EQ(VListViewHandler::CellLineCount("one\ntwo\n"), 2);  // the last two characters do not count
}

TEST(ListTexts, MeasureItemGrowsToTheMostLinesOfAnyCell) {
  const TreeRowRecord row = TextRow("one line", "first\r\nsecond\r\nthird");
  // Column 0 has one line, the second text three: three default heights.
  EXPECT_EQ(VListViewHandler::MeasureItem(row, 2, 18, 18), 54);
  // Only the caption column: one line, the current height stays.
  EXPECT_EQ(VListViewHandler::MeasureItem(row, 1, 18, 18), 18);
  // A row already taller than its lines keeps its height.
  EXPECT_EQ(VListViewHandler::MeasureItem(row, 2, 80, 18), 80);
}

TEST(ListTexts, FocusedCellText) {
  TreeRowRecord row = TextRow("caption", "second");
  EXPECT_EQ(VListViewHandler::FocusedCellText(&row, 0), "caption");
  EXPECT_EQ(VListViewHandler::FocusedCellText(&row, 1), "second");
  EXPECT_EQ(VListViewHandler::FocusedCellText(&row, 2), "");
  EXPECT_EQ(VListViewHandler::FocusedCellText(nullptr, 0), "");
  TreeRowRecord extra = ExtraRow({"x", "y", "z"});
  EXPECT_EQ(VListViewHandler::FocusedCellText(&extra, 2), "z");
}

TEST(ListPainting, OneStyleWins) {
  struct Case {
    std::uint16_t flags;
    bool multiLine;
    CellFont font;
  } cases[] = {
      {0x0000, false, CellFont{}},
      {0x0001, false, CellFont{.bold = true}},
      {0x0003, false, CellFont{.italic = true}},
      {0x0005, false, CellFont{.underline = true}},
      {0x0009, false, CellFont{.strikeOut = true}},
      {0x0009, true, CellFont{.bold = true, .sansFamily = true}},
      {0x0008, true, CellFont{.sansFamily = true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VListViewHandler::PaintNodeText(c.flags, RowPaintState{c.multiLine}), c.font) << c.flags;
  }
}

TEST(ListPainting, ColourGroupsAndSelection) {
  for (int group : {0, 1, 2, 4, 8, 9, 15}) {
    const auto flags = static_cast<std::uint16_t>(group << 8);
    EXPECT_EQ(VListViewHandler::PaintNodeText(flags, {}).colour, CellColour::Group(group));
  }
  EXPECT_EQ(VListViewHandler::PaintNodeText(0x0401, {false, true, true}).colour, CellColour::White());
  EXPECT_EQ(VListViewHandler::PaintNodeText(0x0401, {false, true, false}).colour, CellColour::Group(4));

  TreeRowRecord status = ExtraRow({"Disk", "Ok", "Error 5", "Ok "});
  EXPECT_EQ(VListViewHandler::PaintStatusText(status, 1, {}), CellFont{.colour = CellColour::Group(1)});
  EXPECT_EQ(VListViewHandler::PaintStatusText(status, 2, {}),
            (CellFont{.bold = true, .colour = CellColour::Group(4)}));
  EXPECT_EQ(VListViewHandler::PaintStatusText(status, 3, {}), CellFont{});
  EXPECT_EQ(VListViewHandler::PaintStatusText(ExtraRow({"Ok"}), 0, {}), CellFont{});

  TreeRowRecord coloured = TextRow("graph");
  coloured.id = 0x00800080;
  EXPECT_EQ(VListViewHandler::PaintValueColourText(coloured, {}).colour, CellColour::Value(0x00800080));
}

// The graph list writes each graph's name in its colour: a colour that
// reads on white stays; the light ones of the palette (yellow, light and
// bright green) keep their hue, darker, until they read.
TEST(ListPainting, GraphColoursReadOnWhite) {
  const auto contrast = [](std::uint32_t bgr) {
    const auto linear = [](std::uint32_t c) {
      const double v = static_cast<double>(c & 0xFF) / 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 1.05 / (0.2126 * linear(bgr) + 0.7152 * linear(bgr >> 8) + 0.0722 * linear(bgr >> 16) + 0.05);
  };
  const struct {
    std::uint32_t colour;
    bool kept;
  } cases[] = {{0x008000, true},  {0xFF0000, true},  {0x800080, true},  {0x0000FF, true},
               {0x00FFFF, false}, {0x008080, true},  {0xC0DCC0, false}, {0x00FF00, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    TreeRowRecord row = TextRow("Events");
    row.id = static_cast<int32_t>(c.colour);
    const CellColour shown = VListViewHandler::PaintValueColourText(row, {}).colour;
    ASSERT_EQ(shown.kind, CellColour::Kind::kValue);
    EXPECT_GE(contrast(shown.value), 3.0);
    if (c.kept) {
      EXPECT_EQ(shown.value, c.colour);
      continue;
    }
    // The same hue: the channels keep their order and the zero ones stay zero.
    for (int shift : {0, 8, 16}) {
      const std::uint32_t was = (c.colour >> shift) & 0xFF;
      const std::uint32_t now = (shown.value >> shift) & 0xFF;
      EXPECT_EQ(now == 0, was == 0);
      EXPECT_LE(now, was);
    }
    EXPECT_NE(shown.value, 0u) << "darkened, not black";
  }
}

TEST(ListPainting, Backgrounds) {
  EXPECT_EQ(VListViewHandler::PaintCellBackground(0x0000), CellBackground{});
  EXPECT_EQ(VListViewHandler::PaintCellBackground(0xA000), (CellBackground{CellBackground::Kind::kFlagBit, 13}));
  EXPECT_EQ(VListViewHandler::PaintCellBackground(0x8000), (CellBackground{CellBackground::Kind::kFlagBit, 15}));

  test::FakeListSettings settings;
  DynamicData* online = settings.AddNode(1, 1, "on", -1, true);
  DynamicData* offline = settings.AddNode(1, 2, "off", -1, false);
  DynamicData* never = settings.AddNode(1, 3, "never", -1);
  never->basic.pingResult = 0;
  EXPECT_EQ(VListViewHandler::PaintOnlineBackground(test::RecordRow(online)).kind, CellBackground::Kind::kTree);
  EXPECT_EQ(VListViewHandler::PaintOnlineBackground(test::RecordRow(offline)).kind, CellBackground::Kind::kWarning);
  EXPECT_EQ(VListViewHandler::PaintOnlineBackground(test::RecordRow(never)).kind, CellBackground::Kind::kWarning);
  EXPECT_EQ(VListViewHandler::PaintOnlineBackground(TreeRowRecord{}).kind, CellBackground::Kind::kAlternative);
  VListViewHandler handler(nullptr, &settings);
  EXPECT_EQ(VListViewHandler::PaintOnlineBackground(test::RecordRow(handler.CreateHead())).kind,
            CellBackground::Kind::kAlternative);
}

TEST(ListHeader, ClickDirections) {
  SortDirection d = SortDirection::kAscending;
  d = VListViewHandler::HeaderClick(0, d, 0);
  EXPECT_EQ(d, SortDirection::kDescending);
  d = VListViewHandler::HeaderClick(0, d, 0);
  EXPECT_EQ(d, SortDirection::kAscending);
  EXPECT_EQ(VListViewHandler::HeaderClick(0, SortDirection::kDescending, 3), SortDirection::kDescending);
}

TEST(ListHeader, EnterOpensTheInformationWindow) {
  test::FakeListSettings settings;
  TovaOrder orders;
  VListViewHandler handler(&orders, &settings);
  DynamicData* pc = settings.AddNode(2, 41, "pc", -1);
  DynamicData* user = settings.AddNode(0, 42, "user", -2);
  const TreeRowRecord pcRow = test::RecordRow(pc);
  const TreeRowRecord userRow = test::RecordRow(user);
  EXPECT_TRUE(handler.OpenInformation(&pcRow));
  EXPECT_TRUE(handler.OpenInformation(&userRow));
  const TreeRowRecord head = test::RecordRow(handler.CreateHead());
  const TreeRowRecord text = TextRow("text");
  EXPECT_FALSE(handler.OpenInformation(&head));
  EXPECT_FALSE(handler.OpenInformation(&text));
  EXPECT_EQ(orders.TakeOrders(), (std::vector<TovaOrderItem>{{1, 1, 41, 0}, {2, 1, 42, 0}}));
  VListViewHandler withoutOrders(nullptr, &settings);
  EXPECT_FALSE(withoutOrders.OpenInformation(&head));
}

TEST(ListCompare, TypedKinds) {
  const auto compare = [](std::string a, std::string b, int kind) {
    TreeRowRecord ra = ExtraRow({std::move(a)});
    TreeRowRecord rb = ExtraRow({std::move(b)});
    ra.record = rb.record = &ra;  // rows with data
    return VListViewHandler::CompareTyped(&ra, &rb, 0, 0x80000000u | (static_cast<std::uint32_t>(kind) << 16),
                                          SortDirection::kAscending);
  };
  EXPECT_EQ(compare("1.2", "1.9", 1), 0);
  EXPECT_LT(compare("1.9", "2.5", 1), 0);
  EXPECT_LT(compare("-2147483648", "2147483647", 2), 0);  // a 32-bit difference overflows here
  EXPECT_LT(compare("10.0.0.1", "192.168.0.1", 3), 0);
  EXPECT_GT(compare("no address", "255.255.255.254", 3), 0);
  EXPECT_LT(compare("512 MB", "1 GB", 7), 0);
  EXPECT_LT(compare("abc", "ABD", 0), 0);
}

TEST(ListCompare, RowsWithoutExtraTextsKeepAscendingCaptions) {
  TreeRowRecord a = TextRow("alpha"), b = TextRow("beta");
  a.record = b.record = &a;
  EXPECT_LT(VListViewHandler::CompareTyped(&a, &b, 1, 0, SortDirection::kAscending), 0);
  EXPECT_GT(VListViewHandler::CompareTyped(&a, &b, 1, 0, SortDirection::kDescending), 0);
  // Both directions of a pair agree.
  TreeRowRecord c = ExtraRow({"x"});
  c.record = &c;
  EXPECT_EQ(VListViewHandler::CompareTyped(&a, &c, 0, 0, SortDirection::kAscending),
            -VListViewHandler::CompareTyped(&c, &a, 0, 0, SortDirection::kAscending));
  EXPECT_EQ(VListViewHandler::CompareTyped(&a, &b, -1, 0, SortDirection::kAscending), 0);
}

TEST(ListCompare, RowModes) {
  TreeRowRecord a = TextRow("#b"), b = TextRow("#a"), c = TextRow("c");
  a.record = b.record = c.record = &a;
  EXPECT_EQ(VListViewHandler::CompareRows(&a, false, &b, 0, 3), 0);
  EXPECT_LT(VListViewHandler::CompareRows(&b, false, &c, 0, 3), 0);
  EXPECT_GT(VListViewHandler::CompareRows(&a, false, &b, 0, 1), 0);
  EXPECT_EQ(VListViewHandler::CompareRows(&a, true, &b, 0, 0), 0);  // top-level rows keep their order
  a.id = 5;
  b.id = -1;
  c.id = 9;
  EXPECT_LT(VListViewHandler::CompareRows(&a, false, &c, 0, 2), 0);
  EXPECT_LT(VListViewHandler::CompareRows(&a, false, &b, 0, 2), 0);  // -1 is no value; others here are
  EXPECT_EQ(VListViewHandler::CompareTopCaptions(&a, true, &c, false, 0), 0);
  EXPECT_LT(VListViewHandler::CompareTopCaptions(&b, true, &c, true, 0), 0);
}

TEST(ListCompare, GenericComparatorsOrderRandomRowsStrictly) {
  std::mt19937 random(7);
  const char* texts[] = {"1.2", "1.9", "2.5", "-3", "10.0.0.1", "x", "", "192.168.0.1", "512 MB", "1 GB", "Alpha",
                         "#a"};
  std::vector<TreeRowRecord> rows(30);
  for (TreeRowRecord& row : rows) {
    row.record = random() % 8 == 0 ? nullptr : &row;
    row.id = static_cast<std::int32_t>(random() % 4) - 1;
    row.caption = texts[random() % 12];
    row.secondText = texts[random() % 12];
    if (random() % 3 != 0) row.strings = std::vector<std::string>{texts[random() % 12], texts[random() % 12]};
  }
  for (int kind : {0, 1, 2, 3, 7, 8, 9}) {
    for (SortDirection direction : {SortDirection::kAscending, SortDirection::kDescending}) {
      const std::uint32_t tag = 0x80000000u | (static_cast<std::uint32_t>(kind) << 16);
      EXPECT_EQ(test::StrictWeakOrderingFault(rows.size(),
                                              [&](std::size_t i, std::size_t j) {
                                                return VListViewHandler::CompareTyped(&rows[i], &rows[j], 1, tag,
                                                                                      direction);
                                              }),
                "")
          << "kind " << kind;
    }
  }
  for (int tag = 0; tag <= 3; ++tag) {
    for (int column : {0, 1}) {
      EXPECT_EQ(test::StrictWeakOrderingFault(rows.size(),
                                              [&](std::size_t i, std::size_t j) {
                                                return VListViewHandler::CompareRows(&rows[i], false, &rows[j], column,
                                                                                     tag);
                                              }),
                "")
          << "tag " << tag << " column " << column;
    }
  }
}

}  // namespace
}  // namespace qv
