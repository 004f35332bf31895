#include "console/lists/v_list_view_handler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "common/base/format_tools.h"
#include "common/base/ipv4_pattern.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "console/framework/tova_order.h"
#include "console/lists/record_list_fill.h"

namespace qv {
namespace {

constexpr std::string_view kLineBreak = "\r\n";

std::string CutAtLineBreak(const std::string& text) {
  const std::size_t at = text.find(kLineBreak);
  if (at == std::string::npos) return text;
  std::string cut = text;
  cut.erase(at);
  cut.append("...");
  return cut;
}

template <typename T>
int ThreeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The text of a column among the extra texts; empty beyond them.
std::string ExtraText(const TreeRowRecord& row, int column) {
  if (!row.strings || column < 0 || static_cast<std::size_t>(column) >= row.strings->size()) return {};
  return (*row.strings)[static_cast<std::size_t>(column)];
}

double ReadDouble(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(value)) return 0.0;
  return value;
}

std::int64_t ReadInteger(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end == text.c_str() ? 0 : value;
}

std::uint32_t ReadAddress(const std::string& text) {
  std::uint32_t address = 0;
  if (ParseIPv4Pattern(text, address) == -1) return 0xFFFFFFFFu;
  return address;
}

// Typed comparison of two cell texts by the sort kind of the column.
int CompareByKind(const std::string& a, const std::string& b, int kind) {
  switch (kind) {
    case 1:
      // Whole parts: 1.2 and 1.9 stay equal, and the order stays transitive.
      return ThreeWay(std::floor(ReadDouble(a)), std::floor(ReadDouble(b)));
    case 2: return ThreeWay(ReadInteger(a), ReadInteger(b));
    case 3: return ThreeWay(ReadAddress(a), ReadAddress(b));
    case 7: return ThreeWay(FormatTools::ParseByteSize(a), FormatTools::ParseByteSize(b));
    case 8: return ThreeWay(FormatTools::ParseFrequency(a), FormatTools::ParseFrequency(b));
    case 9: return ThreeWay(FormatTools::ParseDuration(a), FormatTools::ParseDuration(b));
    default: return CompareCellTexts(a, b);
  }
}

// Rows without a record sort before rows with one; equal among themselves.
std::optional<int> CompareData(const TreeRowRecord* a, const TreeRowRecord* b) {
  const bool aData = a != nullptr && a->record != nullptr;
  const bool bData = b != nullptr && b->record != nullptr;
  if (aData && bData) return std::nullopt;
  return ThreeWay(int(aData), int(bData));
}

// `bgr` (0x00BBGGRR) as it stands when a text in it reads on the list's
// white (a contrast of at least 3 to 1), else the same hue darkened until it
// does: a graph's yellow or light green names its graph legibly.
std::uint32_t ReadableOnWhite(std::uint32_t bgr) {
  const auto channel = [](std::uint32_t value, double factor) {
    return std::min(255.0, std::round(static_cast<double>(value & 0xFF) * factor));
  };
  // The relative luminance of the sRGB channels.
  const auto linear = [](double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  for (int step = 0; step <= 20; ++step) {
    const double factor = 1.0 - 0.05 * step;
    const double r = channel(bgr, factor);
    const double g = channel(bgr >> 8, factor);
    const double b = channel(bgr >> 16, factor);
    const double luminance = 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    if (1.05 / (luminance + 0.05) >= 3.0) {
      return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
             (static_cast<std::uint32_t>(b) << 16);
    }
  }
  return 0;
}

}  // namespace

DynamicData* FindUserRecord(EngineData& model, std::uint32_t id) {
  if (id == 0) return nullptr;
  DynamicData* found = model.FindNode(nullptr, id, true);
  return found != nullptr && found->IsUser() ? found : nullptr;
}

VListViewHandler::VListViewHandler(TovaOrder* orderRecord, ListSettings* settings)
    : orderRecord_(orderRecord), settings_(settings) {}

VListViewHandler::~VListViewHandler() = default;

EngineData* VListViewHandler::Model() const { return settings_ != nullptr ? settings_->Model() : nullptr; }

DynamicData* VListViewHandler::CreateHead() {
  auto head = std::make_unique<DynamicData>();
  head->basic.deviceType = 99;
  heads_.push_back(std::move(head));
  return heads_.back().get();
}

std::string VListViewHandler::GetCellText(const TreeRowRecord* row, int column) {
  if (row == nullptr || column < 0) return {};
  std::string text;
  if (row->strings) {
    if (static_cast<std::size_t>(column) < row->strings->size()) {
      text = (*row->strings)[static_cast<std::size_t>(column)];
    } else if (column == 1) {
      text = row->secondText;
    }
  } else if (column == 0) {
    text = row->caption;
  }
  return CutAtLineBreak(text);
}

std::string VListViewHandler::GetCaptionText(const TreeRowRecord& row, int column) {
  if (column <= 0) return row.caption;
  return CutAtLineBreak(row.secondText);
}

std::string VListViewHandler::GetMultiLineText(const TreeRowRecord& row, int column) {
  if (column <= 0) return row.caption;
  std::string text;
  text.reserve(row.secondText.size());
  for (char c : row.secondText) {
    if (c != '\r') text += c;
  }
  return text;
}

std::string VListViewHandler::FocusedCellText(const TreeRowRecord* row, int column) {
  if (row == nullptr) return {};
  if (row->strings && column >= 0 && static_cast<std::size_t>(column) < row->strings->size()) {
    return (*row->strings)[static_cast<std::size_t>(column)];
  }
  if (column == 0) return row->caption;
  if (column == 1) return row->secondText;
  return {};
}

int VListViewHandler::CellLineCount(const std::string& text) {
  int lines = 1;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == '\n') ++lines;
  }
  return lines;
}

int VListViewHandler::MeasureItem(const TreeRowRecord& row, int columns, int height, int defaultHeight) {
  int lines = 1;
  for (int column = 0; column < columns; ++column) {
    lines = std::max(lines, CellLineCount(GetMultiLineText(row, column)));
  }
  return std::max(height, defaultHeight * lines);
}

CellFont VListViewHandler::PaintNodeText(std::uint16_t flags, const RowPaintState& state) {
  CellFont font;
  // Each set bit replaces the whole style with its own: 0x0003 is italic
  // alone, 0x0009 struck out alone.
  if ((flags & 0x1) != 0) font = CellFont{.bold = true};
  if ((flags & 0x2) != 0) font = CellFont{.italic = true};
  if ((flags & 0x4) != 0) font = CellFont{.underline = true};
  if ((flags & 0x8) != 0) {
    if (state.multiLine) {
      font.sansFamily = true;
    } else {
      font = CellFont{.strikeOut = true};
    }
  }
  if (state.treeFocused && state.selected) {
    font.colour = CellColour::White();
  } else {
    font.colour = CellColour::Group((flags >> 8) & 0xF);
  }
  return font;
}

CellFont VListViewHandler::PaintStatusText(const TreeRowRecord& row, int column, const RowPaintState& state) {
  if (column > 0 && row.strings && static_cast<std::size_t>(column) < row.strings->size()) {
    const std::string& text = (*row.strings)[static_cast<std::size_t>(column)];
    if (text == "Ok") return CellFont{.colour = CellColour::Group(1)};
    if (text.rfind("Error", 0) == 0) return CellFont{.bold = true, .colour = CellColour::Group(4)};
  }
  return PaintNodeText(row.flags, state);
}

CellFont VListViewHandler::PaintValueColourText(const TreeRowRecord& row, const RowPaintState& state) {
  if (row.id != 0) {
    return CellFont{.keepTreeStyle = true,
                    .colour = CellColour::Value(ReadableOnWhite(static_cast<std::uint32_t>(row.id)))};
  }
  return PaintNodeText(row.flags, state);
}

CellBackground VListViewHandler::PaintCellBackground(std::uint16_t flags) {
  for (int bit = 12; bit <= 15; ++bit) {
    if ((flags & (1u << bit)) != 0) return {CellBackground::Kind::kFlagBit, bit};
  }
  return {};
}

CellBackground VListViewHandler::PaintOnlineBackground(const TreeRowRecord& row) {
  // The domain rows of a target tree point at a domain, not a device.
  if ((row.flags & 0x10) != 0 && (static_cast<std::uint32_t>(row.id) & kTargetDomainBit) != 0) {
    return {CellBackground::Kind::kAlternative, 0};
  }
  const auto* record = static_cast<const DynamicData*>(row.record);
  if (record == nullptr || record->basic.deviceType >= 99) return {CellBackground::Kind::kAlternative, 0};
  return {record->IsOnline() ? CellBackground::Kind::kTree : CellBackground::Kind::kWarning, 0};
}

SortDirection VListViewHandler::HeaderClick(int sortColumn, SortDirection direction, int clicked) {
  if (clicked != sortColumn) return direction;
  return direction == SortDirection::kAscending ? SortDirection::kDescending : SortDirection::kAscending;
}

bool VListViewHandler::OpenInformation(const TreeRowRecord* firstSelected) {
  if (firstSelected == nullptr || firstSelected->record == nullptr || orderRecord_ == nullptr) return false;
  const auto* record = static_cast<const DynamicData*>(firstSelected->record);
  const int type = record->basic.deviceType;
  const auto id = static_cast<OrderValue>(record->recordId);
  if (type == 0) {
    orderRecord_->Post(2, 1, id, 0);
    return true;
  }
  if (type < 99) {
    orderRecord_->Post(1, 1, id, 0);
    return true;
  }
  return false;
}

int VListViewHandler::CompareTyped(const TreeRowRecord* a, const TreeRowRecord* b, int column,
                                   std::uint32_t columnTag, SortDirection direction) {
  if (column < 0) return 0;
  if (const auto data = CompareData(a, b)) return *data;
  const bool aTexts = a->strings.has_value();
  const bool bTexts = b->strings.has_value();
  if (!aTexts || !bTexts) {
    // Rows without extra texts come first and keep ascending caption order
    // whatever the direction (the view negates for a descending sort).
    if (aTexts != bTexts) return aTexts ? 1 : -1;
    const int result = CompareCellTexts(a->caption, b->caption);
    return direction == SortDirection::kDescending ? -result : result;
  }
  const int kind = static_cast<int>((columnTag >> 16) & 0x7FFF);
  return CompareByKind(ExtraText(*a, column), ExtraText(*b, column), kind);
}

int VListViewHandler::CompareTopCaptions(const TreeRowRecord* a, bool aTopLevel, const TreeRowRecord* b,
                                         bool bTopLevel, int column) {
  if (column != 0 || a == nullptr || b == nullptr || !aTopLevel || !bTopLevel) return 0;
  return CompareCellTexts(a->caption, b->caption);
}

namespace {

// One row's key for CompareRows: a number (the row's value) or a text.
struct RowKey {
  bool numeric = false;
  std::int64_t number = 0;
  std::string text;
};

RowKey RowsKey(const TreeRowRecord& row, int column, int treeTag) {
  RowKey key;
  if (row.strings) {
    if (treeTag == 2) {
      key.numeric = true;
      key.number = row.id;
    } else {
      key.text = ExtraText(row, column);
    }
    return key;
  }
  if (column > 0) {
    key.text = row.secondText;
  } else if (treeTag == 2 && row.id != -1) {
    key.numeric = true;
    key.number = row.id;
  } else if (treeTag == 3 && !row.caption.empty() && row.caption[0] == '#') {
    // Every caption that begins with "#" is equal to the others.
    key.text.assign(1, '#');
  } else {
    key.text = row.caption;
  }
  return key;
}

}  // namespace

int VListViewHandler::CompareRows(const TreeRowRecord* a, bool aTopLevel, const TreeRowRecord* b, int column,
                                  int treeTag) {
  if (column < 0) return 0;
  if (const auto data = CompareData(a, b)) return *data;
  if (aTopLevel && (treeTag == 0 || treeTag == 3)) return 0;
  const RowKey ka = RowsKey(*a, column, treeTag);
  const RowKey kb = RowsKey(*b, column, treeTag);
  // Values before texts, so that rows of both kinds still form one order.
  if (ka.numeric != kb.numeric) return ka.numeric ? -1 : 1;
  if (ka.numeric) return ThreeWay(ka.number, kb.number);
  return CompareCellTexts(ka.text, kb.text);
}

}  // namespace qv
