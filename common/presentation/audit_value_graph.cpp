// AuditPresentation's history graph of one audit row: the row's value in each
// of the device's audits, newest back to a start date, as a GraphEngine
// posted to the graph window.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "common/base/audit_texts.h"
#include "common/base/time_tag.h"
#include "common/presentation/audit_presentation.h"
#include "common/presentation/audit_shown_values.h"
#include "common/presentation/audit_source.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/order_poster.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"

namespace qv {
namespace {

struct GraphedRow {
  std::uint16_t code;
  std::int32_t format;
  std::int32_t decimals;
};

constexpr std::int32_t kNumber = GraphEngine::kFormatNumber;
constexpr std::int32_t kSize = GraphEngine::kFormatByteSize;
constexpr std::int32_t kFrequency = GraphEngine::kFormatFrequency;
constexpr std::int32_t kLabel = GraphEngine::kFormatLabel;

constexpr GraphedRow kGraphedRows[] = {
    {1, kLabel, 0},    {2, kNumber, 0},   {3, kNumber, 0},   {4, kLabel, 0},      {5, kLabel, 0},
    {6, kLabel, 0},    {32, kLabel, 0},   {33, kLabel, 0},   {65, kLabel, 0},     {66, kLabel, 0},
    {67, kLabel, 0},   {110, kLabel, 0},  {256, kLabel, 0},  {257, kLabel, 0},    {320, kSize, 0},
    {321, kSize, 0},   {322, kSize, 0},   {323, kSize, 0},   {330, kNumber, 0},   {331, kNumber, 0},
    {332, kSize, 0},   {340, kNumber, 0}, {384, kSize, 2},   {385, kSize, 2},     {386, kSize, 2},
    {387, kNumber, 0}, {388, kNumber, 0}, {402, kSize, 2},   {403, kSize, 2},     {404, kSize, 2},
    {512, kNumber, 0}, {513, kLabel, 0},  {514, kLabel, 0},  {515, kFrequency, 0}, {516, kFrequency, 0},
};

const GraphedRow* FindGraphedRow(std::uint32_t code) {
  for (const GraphedRow& row : kGraphedRows) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

bool IsInstanceRow(std::uint32_t code) { return code == 110 || code == 340 || (code >= 402 && code <= 404); }

// An unset 64-bit size shows as no value.
constexpr double kUnsetSizeLimit = 1e13;

}  // namespace

double AuditPresentation::SelectedInstanceValue(const Audit_Information& audit, std::uint32_t rowCode) const {
  const PK_WMI_Common* common = audit.Common();
  if (common == nullptr) return 0;
  switch (rowCode & 0xFFFF) {
    case 110:
      for (const PK_WMI_SystemSlots* s = common->systemSlots; s != nullptr; s = s->next) {
        if (s->slotDesignation != nullptr && selectedCaption == s->slotDesignation) return s->currentUsage;
      }
      return -1;
    case 340: {
      int count = 0;
      for (const PK_WMI_MemoryBlocks* m = common->memoryBlocks; m != nullptr; m = m->next) ++count;
      return count;
    }
    case 402:
    case 403:
    case 404:
      for (const PK_WMI_LogicalDisks* d = common->logicalDisks; d != nullptr; d = d->next) {
        const std::string text =
            JoinedRowText(AuditDiskCaption(*d), DriveTypeName(static_cast<std::int32_t>(d->driveType)));
        if (text != selectedParentText) continue;
        if ((rowCode & 0xFFFF) == 402) return static_cast<double>(d->size);
        if ((rowCode & 0xFFFF) == 403) return static_cast<double>(d->freeSpace);
        return static_cast<double>(static_cast<std::uint64_t>(d->size) - static_cast<std::uint64_t>(d->freeSpace));
      }
      return -1;
    default: return -1;
  }
}

int AuditPresentation::CanVisualize(RowId row) {
  if (row == TreeRowTree::kNoRow) return -1;
  const TreeRowRecord* record = tree != nullptr ? tree->Row(row) : nullptr;
  if (record == nullptr) return -2;
  return Visualize(static_cast<std::uint32_t>(record->id) & 0xFFFF, nullptr, "", 0, nullptr);
}

int AuditPresentation::Visualize(std::uint32_t rowCode, const DynamicData* device, const std::string& captionPath,
                                 std::uint32_t startTime, OrderPoster* orders) {
  const std::uint32_t code = rowCode & 0xFFFF;
  if (code == 0) return 0;
  const GraphedRow* graphed = FindGraphedRow(code);
  if (graphed == nullptr) return -2;
  if (device == nullptr) return 1;
  if (audits == nullptr) return -1;
  std::shared_ptr<const Audit_Information> audit = audits->LoadAuditInformation(
      static_cast<std::uint32_t>(device->auditLocator), static_cast<std::uint32_t>(device->auditLocator >> 32),
      device->auditLength);
  if (audit == nullptr) return -1;

  auto graph = std::make_unique<GraphEngine>(device->Name() + ": " + captionPath, 0);
  graph->SetTimeFormatKind(GraphEngine::kFormatDate);
  graph->SetValueFormatKind(graphed->format);
  graph->SetDecimals(graphed->decimals);

  // A value the audit does not have plots as -1 with negatives hidden: the
  // point shows as no value.
  const auto missing = [&graph]() {
    graph->SetNegativesHidden(true);
    return -1.0;
  };
  const auto label = [&graph](const std::string& text) { return static_cast<double>(graph->ValueLabelIndex(text)); };

  std::vector<GraphCoordinate> points;
  // A chain of previous-audit locators that loops back ends where it would
  // meet an audit already graphed.
  std::set<std::uint64_t> seen = {device->auditLocator};
  while (audit != nullptr) {
    const Audit_Information& a = *audit;
    const AuditHead& head = a.head;
    double value = 0;
    if (IsInstanceRow(code)) {
      value = SelectedInstanceValue(a, code);
      if (value > kUnsetSizeLimit || value < 0) value = missing();
    } else {
      const AuditShownValues shown = ShownValues(a, fillIn, deviceId, deviceMemoryMb);
      const auto text = [&a](int index) { return a.texts[static_cast<std::size_t>(index)].value_or(""); };
      switch (code) {
        case 1: value = label(AuditOsName(a, deviceSuiteFlags)); break;
        case 2: value = head.osVersion & 0xF; break;
        case 3: value = head.build; break;
        case 4: value = label(LanguageName(head.language)); break;
        case 5: {
          const auto date = AuditInstallDateText(head.installDate);
          value = date ? label(*date) : missing();
          break;
        }
        case 6: value = label(text(2)); break;
        case 32:
        case 33: {
          const DynamicData* user = AuditUser(model, head.userId);
          if (user == nullptr) {
            value = missing();
          } else {
            value = label(code == 32 ? user->Name() : user->Description());
          }
          break;
        }
        case 65: value = label(text(5)); break;
        case 66: value = label(text(3)); break;
        case 67: value = label(text(4)); break;
        case 256: value = label(a.IPv4Text()); break;
        case 257: {
          ObjectId id = head.objectId;
          if (!id.IsMacAddress() && fillIn && deviceId.IsMacAddress()) id = deviceId;
          value = label(id.MacAddressText());
          break;
        }
        case 320: value = shown.totalMemoryMb; break;
        case 321: value = static_cast<double>(shown.totalMemoryMb) - head.freeMemoryMB; break;
        case 322: value = head.freeMemoryMB; break;
        case 323: value = head.virtualMemoryMB; break;
        case 330: value = head.memorySlots; break;
        case 331: value = head.memorySlotsUsed; break;
        case 332: value = head.installableMemoryMB; break;
        case 384: value = head.diskSizeMB; break;
        case 385: value = static_cast<double>(head.diskSizeMB) - head.diskFreeMB; break;
        case 386: value = head.diskFreeMB; break;
        case 387: value = head.diskDrives; break;
        case 388: value = head.partitions; break;
        case 512: value = head.logicalProcessors; break;
        case 513: value = label(text(0)); break;
        case 514: value = label(text(1)); break;
        case 515: value = head.clockMHz; break;
        case 516: value = head.busClockMHz; break;
        default: break;
      }
    }

    std::shared_ptr<const Audit_Information> previous;
    if (head.previousLocator != 0 && seen.insert(head.previousLocator).second) {
      previous = audits->LoadAuditInformation(static_cast<std::uint32_t>(head.previousLocator),
                                              static_cast<std::uint32_t>(head.previousLocator >> 32), 0);
      if (previous != nullptr && previous->head.time < startTime) previous = nullptr;
    }
    GraphCoordinate point;
    point.x = TimeTag::FromRaw(head.time).ToDateTime().Value();
    point.y = value;
    points.push_back(point);
    audit = std::move(previous);
  }
  // Oldest first.
  graph->MutablePoints().assign(points.rbegin(), points.rend());
  graph->SetPointRange(0, 0);
  if (orders != nullptr) {
    GraphEngine* posted = graph.release();
    orders->Post(kGraphWindowKind, kGraphWindowAddGraph, reinterpret_cast<std::intptr_t>(posted), 0);
    orders->Post(kGraphWindowKind, kGraphWindowShowGraph, reinterpret_cast<std::intptr_t>(posted), 0);
  }
  return 1;
}

}  // namespace qv
