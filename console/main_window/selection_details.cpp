#include "console/main_window/selection_details.h"

#include <cstdint>

#include "common/base/choice_list.h"
#include "common/model/engine_data.h"
#include "common/presentation/tree_rows.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/lists/selection_boxes.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {
namespace {

constexpr const char* kArial = "Arial";
constexpr const char* kArialNarrow = "Arial Narrow";
// Group heads and the pseudo device types start here.
constexpr int kFirstHeadType = 99;

void Line(RichTextSink& edit, const std::string& text, int size, bool bold, bool italic, RichColour colour,
          const char* font = kArial) {
  TextTools::AddRichLine(edit, text, size, bold, italic, colour, font);
}

void WriteDomainDetails(RichTextSink& edit, const EngineData& model, const DomainWorkGroup& domain) {
  Line(edit, domain.FullName(), 12, true, false, RichColour::Black());
  Line(edit, domain.KindText() + "\n", 10, false, true, RichColour::Black());
  if (domain.IsUserDefined() && !domain.CustomSuffix().empty()) {
    Line(edit, domain.CustomSuffix(), 8, false, false, RichColour::Black());
  }
  struct Kind {
    std::uint32_t bit;
    const char* word;
  };
  // The plural "s" follows every count, one included.
  static constexpr Kind kKinds[] = {{kSelectUsers, " user"},
                                    {kSelectComputers, " computer"},
                                    {kSelectServers, " server"},
                                    {kSelectNetworkDevices, " network device"}};
  const auto id = static_cast<std::uint16_t>(domain.id);
  for (const Kind& kind : kKinds) {
    const int members = model.SelectNodes(nullptr, id, kind.bit);
    if (members <= 0) continue;
    const int online = model.SelectNodes(nullptr, id, kind.bit | kSelectAnswering);
    Line(edit, "\t" + std::to_string(members) + kind.word + "s. " + std::to_string(online) + " online", 8, false,
         false, RichColour::Black());
  }
  Line(edit, "\nTip", 8, true, false, RichColour::Gray(), kArialNarrow);
  Line(edit, "Press F4 for domain information", 8, false, false, RichColour::Gray(), kArialNarrow);
}

// Keeps the text of the item the box selects.
class CaptionOfSelection : public ChoiceList {
 public:
  void Clear() override { texts_.clear(); }
  void AddItem(const std::string& text, std::int64_t) override { texts_.push_back(text); }
  int Count() const override { return static_cast<int>(texts_.size()); }
  std::int64_t ValueAt(int) const override { return 0; }
  void SetSelectedIndex(int index) override {
    selected_ = index >= 0 && index < Count() ? texts_[static_cast<std::size_t>(index)] : std::string();
  }
  const std::string& Selected() const { return selected_; }

 private:
  std::vector<std::string> texts_;
  std::string selected_;
};

}  // namespace

void WriteNoSelection(RichTextSink& edit) { Line(edit, kNoSelectionText, 8, false, false, RichColour::Blue()); }

void WriteGroupHeadDetails(RichTextSink& edit, const EngineData& model, const DynamicData& head, int grouping,
                           int childCount, const std::string& groupCaption) {
  if (grouping == 0) {
    if (const DomainWorkGroup* domain = model.FindDomain(static_cast<std::int16_t>(head.basic.domainId))) {
      WriteDomainDetails(edit, model, *domain);
      return;
    }
  }
  Line(edit, head.Name() + "\n", 12, true, false, RichColour::Black());
  Line(edit, std::to_string(childCount) + " entries\n", 8, false, false, RichColour::Black());
  if (grouping != 0) Line(edit, "Grouped by '" + groupCaption + "'", 8, false, true, RichColour::Gray());
}

void WriteEventRowDetails(RichTextSink& edit, const std::string& kind, const std::string& device,
                          const std::string& text, const std::optional<std::string>& groupCaption) {
  if (device.empty()) {
    Line(edit, kind + "\n", 12, true, false, RichColour::Blue());
  } else {
    Line(edit, device, 12, true, false, RichColour::Blue());
    Line(edit, "\n" + kind, 8, false, false, RichColour::Green());
  }
  if (groupCaption) Line(edit, *groupCaption, 8, false, false, RichColour::Green());
  Line(edit, "\n" + text, 8, false, false, RichColour::Black());
  Line(edit, "\n\n(Right click for more options)", 8, false, false, RichColour::Gray());
  Line(edit, "", 8, false, false, RichColour::Black());
}

void WriteEventRowDetails(RichTextSink& edit, const TreeRowRecord& row, const TreeRowRecord* groupHead) {
  std::optional<std::string> group;
  if (groupHead != nullptr) group = groupHead->caption;
  // The entry's text with its lines when the row keeps it, else its column.
  std::string text = VListViewHandler::FocusedCellText(&row, 3);
  if (text.empty()) text = VListViewHandler::FocusedCellText(&row, 2);
  WriteEventRowDetails(edit, VListViewHandler::FocusedCellText(&row, 0), VListViewHandler::FocusedCellText(&row, 1),
                       text, group);
}

void WriteMonitorRowTips(RichTextSink& edit) {
  Line(edit, "\nTips", 8, true, false, RichColour::Gray(), kArialNarrow);
  Line(edit, "Press Enter or double click for more information", 8, false, false, RichColour::Gray(), kArialNarrow);
  Line(edit, "Right click your mouse for more options", 8, false, false, RichColour::Gray(), kArialNarrow);
  Line(edit, "", 8, false, false, RichColour::Black());
}

RichBackground SelectionBackground(const DynamicData& record) {
  if (record.basic.deviceType >= kFirstHeadType || record.IsOnline()) return {RichBackgroundRole::kWindow, {}};
  if (record.IsObsolete()) return {RichBackgroundRole::kColour, RichColour::Gray()};
  return {RichBackgroundRole::kButtonFace, {}};
}

std::string HintText(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\t') {
      out += "    ";
    } else {
      out += c;
    }
  }
  return out;
}

std::string GroupingCaption(bool users, int grouping) {
  CaptionOfSelection box;
  FillGroupingCombo(users ? 2 : 0, box, grouping);
  return box.Selected();
}

}  // namespace qv
