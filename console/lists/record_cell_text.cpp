// The device and user columns: cell texts and sort keys by column code, the
// status words and caption of a row, and the font of its cells.
#include <cmath>
#include <string>

#include "common/base/audit_texts.h"
#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/ping_result.h"
#include "console/lists/v_list_view_handler.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

// Bits of the record read by the columns.
constexpr std::uint32_t kVirtualServerRoles = 0x5000000;
constexpr std::uint32_t kControllerRoles = 0x18;
constexpr std::uint32_t kNoInventoryOption = 1u << 13;  // bit 5 of byte 141
constexpr std::uint32_t kMulticoreOption = 1u << 14;     // bit 6 of byte 57
constexpr std::uint32_t kAuditMulticoreFlag = 1u << 14;  // in the audit's common flag word
constexpr int kSecurityFallbackBits[3] = {6, 10, 7};     // codes 54, 55, 56 without an audit

template <typename T>
int ThreeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The first eight bytes of a text as a big-endian number, zero-padded: a
// shorter text's padding sorts before any byte but 0, as the shorter text
// does; equal prefixes leave the order to the whole texts.
std::uint64_t TextPrefix(const std::string& text) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix <<= 8;
    if (i < text.size()) prefix |= static_cast<unsigned char>(text[i]);
  }
  return prefix;
}

const DynamicData* RecordOf(const TreeRowRecord& row) { return static_cast<const DynamicData*>(row.record); }

bool IsAuditCode(int code) { return (code >= 25 && code <= 35) || (code >= 54 && code <= 56); }

std::string YesNo(bool yes) { return yes ? "Yes" : "No"; }

std::string NumberOrEmpty(std::int64_t value) { return value == 0 ? std::string() : std::to_string(value); }

std::string MoneyText(double value, const std::string& currency) {
  return FormatTools::GroupedNumberText(value) + " " + currency;
}

bool HasIPv6(const DeviceIdentity& id) {
  for (std::uint32_t word : id.IPv6Words()) {
    if (word != 0) return true;
  }
  return false;
}

std::string Utf8Name(const DynamicData& record, int options) { return Utf16ToUtf8(record.DisplayName(options)); }

}  // namespace

std::string MACAddressText(const ObjectId& id) { return id.IsMacAddress() ? id.MacAddressText() : std::string(); }

std::string VListViewHandler::LoginText(const DynamicData& record) const { return RecordLoginText(Model(), record); }

std::string VListViewHandler::LoggedOnUserText(const DynamicData& record) const {
  EngineData* model = Model();
  if (model == nullptr) return {};
  const DynamicData* user = FindUserRecord(*model, record.basic.loggedOnUserId);
  if (user == nullptr) return {};
  const std::string description = user->Description();
  return description.empty() ? user->Name() : description;
}

std::string VListViewHandler::RecordCellText(const TreeRowRecord& row, int code) {
  const DynamicData* record = RecordOf(row);
  if (record == nullptr) return "---";
  const DynamicData& r = *record;
  if (r.basic.deviceType >= 99) return code == 0 ? Utf8Name(r, 2) : std::string();
  EngineData* model = Model();
  const DeviceIdentity& id = r.plus.identity;
  std::optional<RecordAuditFacts> audit;
  if (settings_ != nullptr && r.auditLocator != 0 && (IsAuditCode(code) || code == 41)) {
    audit = settings_->AuditFacts(r, true);
  }
  const auto domain = [&]() -> const DomainWorkGroup* {
    return model != nullptr ? model->FindDomain(static_cast<std::int16_t>(r.basic.domainId)) : nullptr;
  };
  const std::string currency = settings_ != nullptr ? settings_->CurrencyText() : std::string();
  switch (code) {
    case 0: return Utf8Name(r, 2);
    case 1: return row.secondText;
    case 2: return id.ipv4 != 0 ? id.IPv4Text() : std::string();
    case 3: return LoggedOnUserText(r);
    case 4: return id.osVersion != 0 ? id.OsName() : std::string();
    case 5: return id.osVersion != 0 ? NumberOrEmpty(id.OsServicePack()) : std::string();
    case 6: return r.basic.pingResult != 0 ? PingResultText(r.basic.pingResult, false) : std::string();
    case 7: {
      const double total = double(r.secondsOnline) + double(r.secondsOffline);
      return total > 0 ? FormatTools::PercentText(r.secondsOnline, total, 2) : std::string();
    }
    case 8: return NumberOrEmpty(r.trackingCount);
    case 9: return LoginText(r);
    case 10: return r.firstSeen.DateTimeText("");
    case 11:
    case 18: return r.Description();
    case 12: return MACAddressText(id.objectId);
    case 13: return id.memoryMb != 0 ? FormatTools::ByteSizeText(2, 0, id.memoryMb) : std::string();
    case 14: return NumberOrEmpty(id.osBuild);
    case 15: return id.osLanguage != 0 ? LanguageName(id.osLanguage) : std::string();
    case 16: {
      const DomainWorkGroup* d = domain();
      const int monitors = r.MonitorCount(d, model != nullptr ? model->FirstMonitor() : nullptr);
      if (r.basic.openEvents != 0) {
        return std::to_string(r.basic.openEvents) + " of " + std::to_string(monitors) + " failures";
      }
      return NumberOrEmpty(monitors);
    }
    case 17: return model != nullptr ? model->NodeMailAddress(&r, false) : std::string();
    case 19:
      if (r.devicesInUse == 0) return {};
      return r.devicesInUse == 1 ? "Yes" : "Yes (" + std::to_string(r.devicesInUse) + ")";
    case 20: return std::to_string(r.basic.watchCode);
    case 21: return std::to_string(r.basic.devicesUsed);
    case 22: return r.plus.diskTotalGb != 0 ? FormatTools::ByteSizeText(1, 0, r.plus.diskTotalGb) : std::string();
    case 23:
      if (r.plus.diskTotalGb == 0 || r.diskInUseGb == 0) return {};
      return FormatTools::ByteSizeText(1, 0, double(r.plus.diskTotalGb) - double(r.diskInUseGb));
    case 24: return r.diskInUseGb != 0 ? FormatTools::ByteSizeText(1, 0, r.diskInUseGb) : std::string();
    case 25: return audit ? NumberOrEmpty(audit->partitions) : std::string();
    case 26: return NumberOrEmpty(r.plus.diskCount);
    case 27:
      return audit && audit->installableMemoryMb != 0 ? FormatTools::ByteSizeText(2, 0, audit->installableMemoryMb)
                                                      : std::string();
    case 28: return NumberOrEmpty(id.processors);
    case 29: return r.processorMhz != 0 ? FormatTools::FrequencyText(2, 0, r.processorMhz) : std::string();
    case 30: return audit ? audit->processorName : std::string();
    case 31: return audit ? audit->processorText : std::string();
    case 32:
      if (!audit || audit->installDate == 0x7FFFFFFF) return {};
      return NumberOrEmpty(audit->installDate);
    case 33: return audit ? audit->identifier : std::string();
    case 34: return audit ? audit->model : std::string();
    case 35: return audit ? audit->vendor : std::string();
    case 36:
    case 37:
    case 38:
    case 39:
    case 40: return YesNo((r.basic.hardwareBits & (1u << (code - 36))) != 0);
    case 41: {
      if (!audit) return {};
      // The audit presentation reads the record's multicore option from the
      // cached audit.
      if ((r.basic.hardwareBits & kMulticoreOption) != 0) settings_->MarkAuditFlags(r, kAuditMulticoreFlag);
      if (audit->logicalProcessors == 0) return {};
      return std::to_string(audit->logicalProcessors) + (audit->multicore ? " (Multicore)" : "");
    }
    case 42: {
      const DomainWorkGroup* d = domain();
      return d != nullptr ? d->FullName() : std::string();
    }
    case 43: return YesNo((r.flags & kNoInventoryOption) != 0);
    case 44: return r.taskDeadline.DateText("");
    case 45: return HasIPv6(id) ? id.IPv6Text() : std::string();
    case 46: {
      const int load = r.basic.CpuLoad();
      return load != 0 ? std::to_string(load) + "%" : std::string();
    }
    case 47: return r.purchaseDate.DateText("");
    case 48: return r.purchaseValue != 0 ? MoneyText(r.purchaseValue, currency) : std::string();
    case 49: {
      const DynamicData* owner = model != nullptr ? FindUserRecord(*model, r.ownerUserId) : nullptr;
      return owner != nullptr ? Utf8Name(*owner, 0) : std::string();
    }
    case 50:
      if (r.purchaseDate.IsSet()) return YesNo(r.UnderWarranty());
      [[fallthrough]];
    case 51: return r.warrantyMonths != 0 ? std::to_string(r.warrantyMonths) + " months" : std::string();
    case 52:
      // Without a purchase value there is no current value to show.
      return r.purchaseValue != 0 ? MoneyText(r.CurrentValue(), currency) : std::string();
    case 53: return id.InternetExplorerVersion();
    case 54:
    case 55:
    case 56:
      if (audit) return audit->securityTexts[code - 54];
      return (r.basic.hardwareBits & (1u << kSecurityFallbackBits[code - 54])) != 0 ? "Yes" : "";
    default: return {};
  }
}

std::string VListViewHandler::CopyRecordCell(const TreeRowRecord* focused, int column, std::uint32_t columnTag) {
  if (focused == nullptr || focused->record == nullptr || column < 0) return {};
  return RecordCellText(*focused, static_cast<int>(columnTag & 0xFFFF));
}

RecordSortKey VListViewHandler::RecordKey(const TreeRowRecord& row, int code) {
  RecordSortKey key;
  const DynamicData* record = RecordOf(row);
  if (record == nullptr) return key;
  const DynamicData& r = *record;
  key.hasRecord = true;
  key.head = r.basic.deviceType >= 99;
  const DeviceIdentity& id = r.plus.identity;
  EngineData* model = Model();
  std::optional<RecordAuditFacts> audit;
  if (IsAuditCode(code) || code == 41) {
    if (settings_ != nullptr && r.auditLocator != 0) audit = settings_->AuditFacts(r, true);
    if (code != 41) key.audit = audit ? 1 : 0;
  }
  const auto number = [&key](std::int64_t value) {
    key.numeric = true;
    key.number = value;
  };
  // Texts are folded once here, so that comparing two keys is a plain
  // comparison of their bytes.
  const auto text = [&key](const std::string& value) {
    key.numeric = false;
    key.text = TextTools::ToLowerAscii(value);
  };
  switch (code) {
    case 0:
      // The name is read into the key and folded there.
      key.numeric = false;
      key.text = r.Name();
      for (char& c : key.text) c = AsciiLower(c);
      break;
    case 1: text(row.secondText); break;
    case 2: number(id.ipv4); break;
    case 3: text(row.caption); break;
    case 4: text(id.osVersion != 0 ? id.OsName() : std::string()); break;
    case 5: number(id.osVersion & 0xF); break;
    case 6: number(r.basic.pingResult); break;
    case 7: {
      // Hundredths of a percent decide, as the two-decimal texts show.
      const double percent = FormatTools::Percent(r.secondsOnline, double(r.secondsOnline) + r.secondsOffline);
      number(std::llround(percent * 1e6));
      break;
    }
    case 8: number(r.trackingCount); break;
    case 9: text(LoginText(r)); break;
    case 10: number(r.firstSeen.Raw()); break;
    case 11:
    case 18: text(r.Description()); break;
    case 12: {
      const bool notApplicable =
          (r.basic.serverTypes & kVirtualServerRoles) != 0 || (r.basic.hardwareBits & kHwVirtualMachine) != 0;
      text(notApplicable ? "<na>" : MACAddressText(id.objectId));
      break;
    }
    case 13: number(id.memoryMb); break;
    case 14: number(id.osBuild); break;
    case 15: number(id.osLanguage); break;
    case 16: {
      const DomainWorkGroup* d =
          model != nullptr ? model->FindDomain(static_cast<std::int16_t>(r.basic.domainId)) : nullptr;
      number(std::int64_t{r.basic.openEvents} * 100 +
             r.MonitorCount(d, model != nullptr ? model->FirstMonitor() : nullptr));
      break;
    }
    case 17: text(model != nullptr ? model->NodeMailAddress(&r, false) : std::string()); break;
    case 19: number(r.devicesInUse); break;
    case 20: number(r.basic.watchCode); break;
    case 21: number(r.basic.devicesUsed); break;
    case 22: number(r.plus.diskTotalGb); break;
    case 23:
      number(r.plus.diskTotalGb != 0 && r.diskInUseGb != 0 ? std::int64_t{r.plus.diskTotalGb} - r.diskInUseGb : 0);
      break;
    case 24: number(r.diskInUseGb); break;
    case 25: number(audit ? audit->partitions : 0); break;
    case 26: number(r.plus.diskCount); break;
    case 27: number(audit ? audit->installableMemoryMb : 0); break;
    case 28: number(id.processors); break;
    case 29: number(r.processorMhz); break;
    case 30: text(audit ? audit->processorName : std::string()); break;
    case 31: text(audit ? audit->processorText : std::string()); break;
    case 32: number(audit ? audit->installDate : 0); break;
    case 33: text(audit ? audit->identifier : std::string()); break;
    case 34: text(audit ? audit->model : std::string()); break;
    case 35: text(audit ? audit->vendor : std::string()); break;
    case 36:
    case 37:
    case 38:
    case 39:
    case 40: number((r.basic.hardwareBits >> (code - 36)) & 1); break;
    case 41: number(audit ? audit->logicalProcessors : 0); break;
    case 42: {
      const DomainWorkGroup* d =
          model != nullptr ? model->FindDomain(static_cast<std::int16_t>(r.basic.domainId)) : nullptr;
      text(d != nullptr ? d->Name() : std::string());
      break;
    }
    case 43: number((r.flags & kNoInventoryOption) != 0 ? 1 : 0); break;
    case 44: number(r.taskDeadline.Raw()); break;
    case 45: text(HasIPv6(id) ? id.IPv6Text() : std::string()); break;
    case 46: number(r.basic.CpuLoad()); break;
    case 47: number(r.purchaseDate.Raw()); break;
    case 48: number(r.purchaseValue); break;
    case 49: {
      const DynamicData* owner = model != nullptr ? FindUserRecord(*model, r.ownerUserId) : nullptr;
      text(owner != nullptr ? Utf8Name(*owner, 0) : std::string());
      break;
    }
    case 50: number(r.UnderWarranty() ? 1 : 0); break;
    case 51: number(r.warrantyMonths); break;
    case 52: {
      // Whole parts, so that values closer than 1 stay equal and the order
      // stays transitive.
      const double value = r.CurrentValue();
      number(std::isfinite(value) ? static_cast<std::int64_t>(std::floor(value)) : 0);
      break;
    }
    case 53: number(id.ieVersion); break;
    case 54:
    case 55:
    case 56: text(audit ? audit->securityTexts[code - 54] : std::string()); break;
    default: number(0); break;
  }
  if (!key.numeric) {
    key.textPrefix = TextPrefix(key.text);
    key.prefixed = true;
  }
  return key;
}

int VListViewHandler::CompareRecordKeys(const RecordSortKey& a, const RecordSortKey& b, int code,
                                        SortDirection direction) {
  // Rows without a record come first and are equal among themselves.
  if (!a.hasRecord || !b.hasRecord) return ThreeWay(int(a.hasRecord), int(b.hasRecord));
  if (a.audit >= 0 || b.audit >= 0) {
    // Devices without an audit before those with one; two without are equal.
    if (a.audit != b.audit) return ThreeWay(a.audit, b.audit);
    if (a.audit == 0) return 0;
  }
  int result = 0;
  if (a.numeric || b.numeric) {
    result = ThreeWay(a.number, b.number);
  } else if (a.prefixed && b.prefixed && a.textPrefix != b.textPrefix) {
    result = ThreeWay(a.textPrefix, b.textPrefix);
  } else {
    result = ThreeWay(a.text.compare(b.text), 0);
  }
  if (a.numeric != b.numeric) result = a.numeric ? -1 : 1;
  const bool heads = a.head && b.head;
  // Group heads keep ascending names whatever the direction, and descending
  // mail addresses.
  if (code == 0 && heads && direction == SortDirection::kDescending) result = -result;
  if (code == 17 && heads && direction == SortDirection::kAscending) result = -result;
  return result;
}

int VListViewHandler::CompareRecords(const TreeRowRecord& a, const TreeRowRecord& b, int code,
                                     SortDirection direction) {
  return CompareRecordKeys(RecordKey(a, code), RecordKey(b, code), code, direction);
}

void VListViewHandler::NodeStatusText(const DynamicData& record, std::string* statusText, int* imageIndex,
                                      std::string* caption) {
  NodeStatusTextAt(record, statusText, imageIndex, caption, DateTime::Now());
}

void VListViewHandler::NodeStatusTextAt(const DynamicData& record, std::string* statusText, int* imageIndex,
                                        std::string* caption, DateTime now) {
  if (imageIndex != nullptr) *imageIndex = record.ImageIndexAt(false, now);
  EngineData* model = Model();
  const DynamicData* user = nullptr;
  if (record.basic.loggedOnUserId != 0) {
    if (model != nullptr) user = FindUserRecord(*model, record.basic.loggedOnUserId);
  } else if (record.IsUser()) {
    user = &record;
  }
  const bool localUser = user != nullptr && static_cast<std::int16_t>(user->basic.domainId) < 0;
  if (caption != nullptr && user != nullptr && user != &record) {
    const std::string description = user->Description();
    if (!description.empty()) {
      *caption = description;
    } else if (const std::string name = user->Name(); !name.empty()) {
      *caption = name;
    }
  }
  if (statusText == nullptr) return;
  std::string text;
  if (localUser) text += "Local user. ";
  text += record.EventCountText();
  text += record.NotificationCountText();
  const bool alert = record.IsStatusAlert();
  if (alert) text += record.StatusText();
  if (record.IsOnline() || alert) {
    if ((record.basic.serverTypes & kVirtualServerRoles) != 0) text += "Virtual server. ";
    if ((record.basic.serverTypes & kControllerRoles) != 0) text += "Domain controller. ";
  } else {
    text = record.IsObsoleteAt(now) ? "Obsolete. " : "Offline. ";
  }
  if ((record.flags & (kDdIgnore | kDdDeleted)) != 0) text += "Ignored. ";
  if (record.taskDeadline.IsSet()) text += "Deadline (" + record.taskDeadline.DateText("") + ")";
  *statusText = std::move(text);
}

std::optional<CellFont> VListViewHandler::PaintRecordText(const TreeRowRecord& row, int column,
                                                          const RowPaintState& state) const {
  const DynamicData* record = RecordOf(row);
  if (record == nullptr) return std::nullopt;
  CellFont font;
  font.colour = CellColour::Group(0);
  const int type = record->basic.deviceType;
  if (type <= 2 || (type >= 10 && type <= 19)) {
    // Users, computers, laptops and network devices: no style.
  } else if ((type >= 3 && type <= 9) || (type >= 20 && type <= 28)) {
    if (column == 0 && settings_ != nullptr && settings_->HighlightServers()) {
      font.bold = true;
    } else {
      font.keepTreeStyle = true;
    }
  } else {
    font.bold = true;
  }
  if (column == 0 && record->basic.openEvents > 0) {
    font.colour = CellColour::Group(4);
    font.bold = true;
    font.keepTreeStyle = false;
  } else if (column == 0 && (record->IsStatusAlert() || record->DeadlinePassed())) {
    font.colour = CellColour::Highlight();
    font.bold = true;
    font.keepTreeStyle = false;
  } else if (state.selected && state.treeFocused) {
    font.colour = CellColour::White();
  }
  if (record->IsObsolete()) {
    const CellColour colour = font.colour;
    font = CellFont{.strikeOut = true, .colour = colour};
  }
  return font;
}

}  // namespace qv
