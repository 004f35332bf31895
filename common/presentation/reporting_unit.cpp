#include "common/presentation/reporting_unit.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "common/base/audit_texts.h"
#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/mac_address.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "common/presentation/html_engine.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"

namespace qv {
namespace {

constexpr std::uint32_t kU32Start = std::numeric_limits<std::uint32_t>::max();
constexpr double kDoubleStart = 4294967295.0;
constexpr std::int64_t kI64Start = std::numeric_limits<std::int64_t>::max();
constexpr int kUnitGb = 1;
constexpr int kUnitMb = 2;
constexpr int kUnitMhz = 2;

// Byte-wise order: unsigned bytes, a prefix first.
bool TextLess(const std::string& a, const std::string& b) {
  return std::string_view(a).compare(std::string_view(b)) < 0;
}

std::string Num(std::uint64_t value) { return std::to_string(value); }
std::string Num(std::int64_t value) { return std::to_string(value); }
std::string Num(std::uint32_t value) { return std::to_string(value); }
std::string Num(std::int32_t value) { return std::to_string(value); }

// The platform's general floating-point form ("12", "0.5").
std::string General(double value) { return fmt::format("{:g}", value); }

std::string StampOf(std::uint32_t raw) { return TimeTag::FromRaw(raw).StampText(""); }
std::string DateOf(std::uint32_t raw) { return TimeTag::FromRaw(raw).DateText(""); }

std::string Nouns(bool devices) { return devices ? " devices" : " users"; }

// The summary of a column of distinct texts: the records that gave a text
// (each gives one at most), not every record offered, with the number of
// distinct texts.
std::string DistinctSummary(const UniqueCounterClass& values, bool devices) {
  return Num(static_cast<std::int32_t>(values.Total())) + Nouns(devices) + " with " +
         Num(static_cast<std::int32_t>(values.Items().size())) + " unique values";
}

}  // namespace

ReportingUnit::ReportingUnit(EngineData* model, ReportAuditReader* audits, std::string currencySymbol)
    : model_(model), audits_(audits), currencySymbol_(std::move(currencySymbol)) {
  Reset();
}

void ReportingUnit::Reset() {
  for (U32Group* g : {&U32All, &U32Servers, &U32Clients}) *g = {kU32Start, 0, 0};
  for (Group<double>* g : {&DoubleAll, &DoubleServers, &DoubleClients}) *g = {kDoubleStart, 0.0, 0.0};
  for (Group<std::int64_t>* g : {&I64All, &I64Servers, &I64Clients}) *g = {kI64Start, 0, 0};
  CombinedTotal = 0;
  ValueCount = PreviousValueCount = ServerCount = ClientCount = OfferedCount = ColumnCount = 0;
  Values.Clear();
  Members.Clear();
  CountedTexts.Clear();
  TextAll = TextServers = TextClients = TextGroup{};
}

bool ReportingUnit::IsServerType(int deviceType) {
  return (deviceType >= 3 && deviceType <= 9) || (deviceType >= 20 && deviceType <= 28);
}

bool ReportingUnit::IsEmpty() const { return ValueCount == 0 && Values.Total() == 0; }

void ReportingUnit::AddUnsigned(std::uint32_t value, bool server) {
  ++ValueCount;
  const auto add = [value](U32Group& g) {
    if (value < g.minimum) g.minimum = value;
    if (value > g.maximum) g.maximum = value;
    g.sum += value;
  };
  add(U32All);
  if (SplitServers) {
    ++(server ? ServerCount : ClientCount);
    add(server ? U32Servers : U32Clients);
  }
}

void ReportingUnit::AddInt64(std::int64_t value, bool server) {
  ++ValueCount;
  const auto add = [value](Group<std::int64_t>& g) {
    if (value < g.minimum) g.minimum = value;
    if (value > g.maximum) g.maximum = value;
    g.sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(g.sum) + static_cast<std::uint64_t>(value));
  };
  add(I64All);
  if (SplitServers) {
    ++(server ? ServerCount : ClientCount);
    add(server ? I64Servers : I64Clients);
  }
}

void ReportingUnit::AddDouble(double value, bool server) {
  ++ValueCount;
  const auto add = [value](Group<double>& g) {
    if (value < g.minimum) g.minimum = value;
    if (value > g.maximum) g.maximum = value;
    g.sum += value;
  };
  add(DoubleAll);
  if (SplitServers) {
    ++(server ? ServerCount : ClientCount);
    add(server ? DoubleServers : DoubleClients);
  }
}

void ReportingUnit::AddText(const std::string& text, bool server) {
  ++ValueCount;
  const auto add = [&text](TextGroup& g) {
    if (TextLess(text, g.minimum)) g.minimum = text;
    if (TextLess(g.maximum, text)) g.maximum = text;
    if (g.minimum.empty()) g.minimum = text;
    if (g.maximum.empty()) g.maximum = text;
  };
  add(TextAll);
  if (SplitServers) {
    ++(server ? ServerCount : ClientCount);
    add(server ? TextServers : TextClients);
  }
}

std::string RecordLoginText(EngineData* model, const DynamicData& record) {
  if (model == nullptr) return "(Run as)";
  std::u16string userName;
  const int kind = model->ResolveSecurityObject(static_cast<std::int32_t>(record.loginId), kLoginKindUser, false,
                                                false, false, nullptr, &userName, &record);
  if (kind < 1) return "(Run as)";
  const std::string name = Utf16ToUtf8(userName);
  if (kind == 1) return name + " (Device)";
  if (kind == 2) return name + " (Domain)";
  return name + " (Service)";
}

std::string ReportingUnit::LoginText(const DynamicData& record) { return RecordLoginText(model_, record); }

int ReportingUnit::AddRecord(const DynamicData& record, int fieldCode) {
  const int type = record.basic.deviceType;
  if (type >= 99) return 0;
  ++OfferedCount;
  const bool server = IsServerType(type);
  const DeviceIdentity& id = record.plus.identity;
  // A yes-count: the record has the property. With the split on, it counts
  // as a server's or a client's too, as every other value does.
  const auto yes = [this, server](bool condition) {
    if (!condition) return;
    ++ValueCount;
    if (SplitServers) ++(server ? ServerCount : ClientCount);
  };
  const auto distinct = [this](const std::optional<std::string>& text) {
    if (text && !text->empty()) Values.Add(*text);
  };
  const auto audit = [this, &record]() -> std::optional<ReportAuditFacts> {
    if (audits_ == nullptr) return std::nullopt;
    return audits_->AuditFacts(record);
  };
  const auto unsignedWithTotal = [this, server](std::uint32_t value, std::int64_t total) {
    AddUnsigned(value, server);
    CombinedTotal += total;
  };
  switch (fieldCode) {
    case 2:
      if (id.ipv4 != 0) AddUnsigned(id.ipv4, server);
      break;
    case 3: yes(record.basic.loggedOnUserId != 0); break;
    case 4:
      if (id.osVersion != 0) {
        Values.Add(id.OsName());
      } else if (const auto a = audit(); a && a->osName && !a->osName->empty()) {
        // The record has no version word: the newest audit may carry one.
        Values.Add(*a->osName);
      }
      break;
    case 5:
      if (id.osVersion != 0) Values.Add(std::to_string(id.OsServicePack()));
      break;
    case 6: {
      const std::uint16_t ping = record.basic.pingResult;
      if (ping != 0 && (ping & 0x8000) == 0) AddUnsigned(ping & 0x0FFF, server);
      break;
    }
    case 7: {
      const std::uint32_t up = record.secondsOnline;
      const std::uint32_t down = record.secondsOffline;
      if (up != 0) AddDouble(FormatTools::Percent(up, static_cast<std::uint32_t>(up + down)), server);
      break;
    }
    case 8: AddUnsigned(record.trackingCount, server); break;
    case 9: Values.Add(LoginText(record)); break;
    case 10:
      if (record.firstSeen.Raw() != 0) AddUnsigned(record.firstSeen.Raw(), server);
      break;
    case 11:
      if (!record.Description().empty()) {
        yes(true);
        CountedTexts.Add(record.Description());
      }
      break;
    case 12:
      if (id.objectId.IsMacAddress()) AddInt64(static_cast<std::int64_t>(id.objectId.Value()), server);
      break;
    case 13:
      if (id.memoryMb != 0) unsignedWithTotal(id.memoryMb, id.memoryMb);
      break;
    case 14:
      if (id.osBuild != 0) Values.Add(std::to_string(id.osBuild));
      break;
    case 15:
      if (id.osLanguage != 0) Values.Add(LanguageName(id.osLanguage));
      break;
    case 16: {
      const DomainWorkGroup* domain =
          model_ != nullptr ? model_->FindDomain(static_cast<std::int16_t>(record.basic.domainId)) : nullptr;
      const int monitors =
          model_ != nullptr ? record.MonitorCount(domain, model_->FirstMonitor()) : record.MonitorCount(nullptr, nullptr);
      const int events = record.basic.openEvents;
      if (monitors != 0 || events != 0) {
        AddUnsigned(static_cast<std::uint32_t>(monitors), server);
        AddInt64(events, server);
        // The record counts once.
        --ValueCount;
        if (SplitServers) --(server ? ServerCount : ClientCount);
      }
      break;
    }
    case 19:
      if (record.devicesInUse != 0) AddUnsigned(record.devicesInUse, server);
      break;
    case 20: AddUnsigned(record.basic.watchCode, server); break;
    case 21:
      if (record.basic.devicesUsed != 0) AddUnsigned(record.basic.devicesUsed, server);
      break;
    case 22:
      if (record.plus.diskTotalGb != 0) unsignedWithTotal(record.plus.diskTotalGb, record.plus.diskTotalGb);
      break;
    case 23: {
      const std::uint16_t total = record.plus.diskTotalGb;
      const std::uint16_t used = record.diskInUseGb;
      if (total != 0 && used != 0) {
        // More used than the disk holds is a stale size: no free space, rather
        // than a wrapped difference of nearly 4 billion gigabytes.
        const std::uint32_t free = used > total ? 0u : static_cast<std::uint32_t>(total - used);
        unsignedWithTotal(free, free);
      }
      break;
    }
    case 24:
      if (record.diskInUseGb != 0) unsignedWithTotal(record.diskInUseGb, record.diskInUseGb);
      break;
    case 25:
      if (const auto a = audit(); a && a->partitions != 0) {
        unsignedWithTotal(static_cast<std::uint32_t>(static_cast<std::int32_t>(a->partitions)), a->partitions);
      }
      break;
    case 26:
      if (record.plus.diskCount != 0) unsignedWithTotal(record.plus.diskCount, record.plus.diskCount);
      break;
    case 27:
      if (const auto a = audit(); a && a->installableMemoryMb != 0) {
        AddUnsigned(static_cast<std::uint32_t>(static_cast<std::int32_t>(a->installableMemoryMb)), server);
      }
      break;
    case 28:
      if (const auto a = audit(); a && a->physicalCores != 0) unsignedWithTotal(a->physicalCores, a->physicalCores);
      break;
    case 29:
      if (const auto a = audit(); a && a->processorMhz != 0) unsignedWithTotal(a->processorMhz, a->processorMhz);
      break;
    case 30:
      if (const auto a = audit()) distinct(a->processorName);
      break;
    case 31:
      if (const auto a = audit()) distinct(a->processorVendor);
      break;
    case 32:
      if (const auto a = audit(); a && a->osInstallDate != 0 && a->osInstallDate != 0x7FFFFFFF) {
        AddUnsigned(a->osInstallDate, server);
      }
      break;
    case 33:
      if (const auto a = audit()) distinct(a->systemId);
      break;
    case 34:
      if (const auto a = audit()) distinct(a->systemModel);
      break;
    case 35:
      if (const auto a = audit()) distinct(a->systemVendor);
      break;
    case 36:
    case 37:
    case 38:
    case 39:
    case 40: yes((record.basic.hardwareBits & (1u << (fieldCode - 36))) != 0); break;
    case 41:
      if (const auto a = audit(); a && a->processingCores != 0) {
        unsignedWithTotal(static_cast<std::uint32_t>(static_cast<std::int32_t>(a->processingCores)),
                          a->processingCores);
      }
      break;
    case 42:
      if (model_ != nullptr) {
        if (const DomainWorkGroup* domain = model_->FindDomain(static_cast<std::int16_t>(record.basic.domainId))) {
          Values.Add(domain->FullName());
        }
      }
      break;
    case 43: yes(((record.flags >> 8) & 0x20) != 0); break;
    case 44:
      if (record.taskDeadline.Raw() != 0) AddUnsigned(record.taskDeadline.Raw(), server);
      break;
    case 45: {
      const auto words = id.IPv6Words();
      if (words[0] != 0 || words[1] != 0 || words[2] != 0 || words[3] != 0) AddText(id.IPv6Text(), server);
      break;
    }
    case 46: {
      const int load = record.basic.CpuLoad();
      if (load > 0) unsignedWithTotal(static_cast<std::uint32_t>(load), load);
      break;
    }
    case 47:
      if (static_cast<std::int32_t>(record.purchaseDate.Raw()) > 0) AddUnsigned(record.purchaseDate.Raw(), server);
      break;
    case 48:
      if (record.purchaseValue != 0) AddDouble(record.purchaseValue, server);
      break;
    case 50: yes(record.UnderWarranty()); break;
    case 51:
      if (record.warrantyMonths != 0) AddUnsigned(record.warrantyMonths, server);
      break;
    case 52:
      if (record.purchaseValue != 0) AddDouble(record.CurrentValue(), server);
      break;
    case 53:
      if (id.ieVersion != 0) AddText(id.InternetExplorerVersion(), server);
      break;
    case 54:
    case 55:
    case 56:
      if (const auto a = audit()) {
        const std::uint32_t state =
            fieldCode == 54 ? a->antivirusState : (fieldCode == 55 ? a->antispywareState : a->firewallState);
        yes(state != 0);
      }
      break;
    default: return -1;
  }
  if (ValueCount != PreviousValueCount) Members.Add(record.Name());
  PreviousValueCount = ValueCount;
  return 1;
}

// --- Rich text.

void ReportingUnit::WriteRichText(RichTextSink& control, int fieldCode, bool devices) {
  const auto heading = [&control](const std::string& line) {
    TextTools::AddRichLine(control, line, 8, true, false, RichColour::Black(), "Arial");
  };
  const auto value = [&control](const std::string& line) {
    TextTools::AddRichLine(control, line, 8, false, false, RichColour::Black(), "Arial");
  };
  const auto list = [&control](const UniqueCounterClass& counter, bool textOnly) {
    counter.WriteToRichEdit(control, 8, RichColour::Black(), 5, textOnly);
  };
  if (ValueCount == 0) ValueCount = Values.Total();
  const std::string nouns = Nouns(devices);
  if (ValueCount == 0 && OfferedCount == 0) {
    value("Nothing found on " + Num(OfferedCount) + nouns);
    value("");
    return;
  }
  const auto k = static_cast<std::int32_t>(Values.Items().size());
  if (k > 0) {
    value(DistinctSummary(Values, devices));
  } else {
    value("Discovered in " + Num(ValueCount) + " out of " + Num(OfferedCount) + nouns);
  }
  value("");
  Values.Sort(true);
  const std::uint32_t min = U32All.minimum;
  const std::uint32_t max = U32All.maximum;
  const auto range = [&](const std::string& from, const std::string& to, const std::string& tail) {
    heading("Range");
    value("From " + from + " to " + to + tail);
  };
  const auto sized = [&](auto format) {
    range(format(min), format(max), "\n");
    heading(fieldCode == 13 ? "Combined capacity" : "Combined");
    value(format(static_cast<double>(CombinedTotal)) + "\n");
    heading(fieldCode == 13 ? "Average capacity" : "Average");
    value(format(static_cast<double>(CombinedTotal / ValueCount)));
  };
  if (k > 0 || ValueCount > 0) {
    switch (fieldCode) {
      case 2: range(FormatIPv4(min, "N/A"), FormatIPv4(max, "N/A"), ""); break;
      case 4:
      case 5:
      case 9:
      case 30:
      case 31:
      case 34:
      case 35:
      case 42: list(Values, false); break;
      case 6:
        heading("Range");
        value("From " + Num(min) + "ms to " + Num(max) + "ms");
        break;
      case 7: {
        const auto pct = [](double v) { return FormatTools::DecimalText(v, 2, " %"); };
        value("Average uptime: " + pct(DoubleAll.sum / ValueCount) + "\n");
        range(pct(DoubleAll.minimum), pct(DoubleAll.maximum), "");
        break;
      }
      case 8:
        heading("Range");
        value("From " + Num(min) + " records to " + Num(max) + " records");
        break;
      case 10:
      case 44: range(StampOf(min), StampOf(max), "\n"); break;
      case 12: range(SystemTools::MacText(I64All.minimum), SystemTools::MacText(I64All.maximum), ""); break;
      case 13:
        sized([](double v) { return FormatTools::ByteSizeText(kUnitMb, 0, v); });
        break;
      case 14:
        heading("Build numbers");
        list(Values, false);
        break;
      case 15:
        heading("Languages");
        list(Values, false);
        break;
      case 16:
        heading("Assigned monitors");
        value("From " + Num(min) + " to " + Num(max) + "\n");
        heading("Monitors failures");
        value("From " + Num(I64All.minimum) + " to " + Num(I64All.maximum) + "\n");
        break;
      case 20:
      case 21:
      case 32: range(Num(min), Num(max), "\n"); break;
      case 51:
        heading("Range");
        value("From " + Num(min) + " months to " + Num(max) + " months\n");
        break;
      case 22:
      case 23:
      case 24:
        sized([](double v) { return FormatTools::ByteSizeText(kUnitGb, 0, v); });
        break;
      case 25:
      case 26:
      case 28:
      case 41:
        range(Num(min), Num(max), "\n");
        heading("Combined");
        value(Num(CombinedTotal) + "\n");
        heading("Average");
        value(FormatTools::DecimalText(static_cast<double>(CombinedTotal / ValueCount), 1, ""));
        break;
      case 27:
        range(FormatTools::ByteSizeText(kUnitMb, 0, min), FormatTools::ByteSizeText(kUnitMb, 0, max), "\n");
        break;
      case 29:
        sized([](double v) { return FormatTools::FrequencyText(kUnitMhz, 0, v); });
        break;
      case 36:
      case 37:
      case 38:
      case 39:
      case 40:
      case 54:
      case 55:
      case 56:
        if (!Members.Items().empty()) {
          heading("Present on");
          Members.Sort(true);
          list(Members, true);
        }
        break;
      case 45:
      case 53: range(TextAll.minimum, TextAll.maximum, "\n"); break;
      case 46:
        heading("Range");
        value("From " + Num(min) + "% to " + Num(max) + "%\n");
        heading("Average");
        value(FormatTools::DecimalText(static_cast<double>(CombinedTotal / ValueCount), 0, " %"));
        break;
      case 47: range(DateOf(min), DateOf(max), "\n"); break;
      case 48:
      case 52: {
        const std::string c = " " + currencySymbol_;
        const auto money = [](double v) { return FormatTools::GroupedNumberText(v); };
        heading("Value");
        value("From " + money(DoubleAll.minimum) + c + " to " + money(DoubleAll.maximum) + c + "\n");
        heading("Combined");
        value(money(DoubleAll.sum) + c + "\n");
        heading("Average");
        value(money(DoubleAll.sum / ValueCount) + c);
        break;
      }
      case 50:
        if (ValueCount >= 1) {
          heading("Devices in warranty (" + Num(ValueCount) + ")");
          Members.Sort(true);
          list(Members, false);
        }
        break;
      default: break;
    }
  }
  value("");
}

// --- HTML.

void ReportingUnit::BeginHTMLTable(const std::string& c1, const std::string& c2, const std::string& c3,
                                   const std::string& c4, const std::string& c5) {
  ColumnCount = 3;
  // A division, not a paragraph: a paragraph cannot hold a table.
  Writer->WriteTagList("div", "", true, "", "", nullptr);
  Writer->WriteTag("table", "ReportContent", true, "", "", "2,0,0,80%");
  Writer->WriteCell(c1, 1, true, "");
  Writer->WriteCell(c2, 0, true, "");
  Writer->WriteCell(c3, c4.empty() ? 2 : 0, true, "");
  if (!c4.empty()) {
    Writer->WriteCell(c4, c5.empty() ? 2 : 0, true, "");
    ++ColumnCount;
  }
  if (!c5.empty()) {
    Writer->WriteCell(c5, 2, true, "");
    ++ColumnCount;
  }
}

void ReportingUnit::WriteHTMLRow(const std::string& d1, const std::string& d2, const std::string& d3,
                                 const std::string& d4, const std::string& d5) {
  Writer->WriteCell(d1, 1, false, "");
  Writer->WriteCell(d2, 0, false, "");
  Writer->WriteCell(d3, ColumnCount < 4 ? 2 : 0, false, "");
  if (ColumnCount > 3) Writer->WriteCell(d4, ColumnCount < 5 ? 2 : 0, false, "");
  if (ColumnCount >= 5) Writer->WriteCell(d5, 2, false, "");
}

void ReportingUnit::EndHTMLTable(const std::string& summary) {
  Writer->CloseTag("table");
  if (!summary.empty()) Writer->WriteLine(Writer->DivText(summary, "font-size: 10px;", "", ""), false);
  Writer->CloseTag("div");
}

void ReportingUnit::WriteHTMLRatio(const std::string& label, double server, double client) {
  if (!SplitServers) return;
  Writer->WriteRatioBar(label + " (" + General(server) + " : " + General(client) + ")", server, client);
}

void ReportingUnit::WriteHTMLSizedRatio(const std::string& label, int fieldCode) {
  if (!SplitServers) return;
  const bool frequency = fieldCode == 29;
  int unit = frequency ? kUnitMhz : ((fieldCode == 13 || fieldCode == 27) ? kUnitMb : kUnitGb);
  double server = static_cast<double>(U32Servers.sum);
  double client = static_cast<double>(U32Clients.sum);
  // The unit the cells' formatter picks for the larger sum; the smaller
  // one is written in the same unit.
  while (std::max(server, client) > 10240.0 && unit > 0) {
    server /= 1024.0;
    client /= 1024.0;
    --unit;
  }
  const auto text = [frequency, unit](double v) {
    return frequency ? FormatTools::FrequencyText(unit, 0, v) : FormatTools::ByteSizeText(unit, 0, v);
  };
  Writer->WriteRatioBar(label + " (" + text(server) + " : " + text(client) + ")",
                        static_cast<double>(U32Servers.sum), static_cast<double>(U32Clients.sum));
}

void ReportingUnit::WriteHTML(HTMLEngine& writer, int fieldCode, bool devices) {
  Writer = &writer;
  fieldCode &= 0xFFFF;
  if (ValueCount == 0) ValueCount = Values.Total();
  const std::string nouns = Nouns(devices);
  // A column that no record has a value for says so (a table would show
  // the start values of its ranges, or nothing at all).
  if (ValueCount == 0) {
    writer.WriteLine(writer.DivText("Nothing found in " + Num(OfferedCount) + nouns + "<br />",
                                    "color: red; font-weight: bold; font-size: 10px;", "", ""),
                     false);
    return;
  }
  const auto k = static_cast<std::int32_t>(Values.Items().size());
  std::string summary;
  if (k > 0) {
    summary = DistinctSummary(Values, devices);
  } else {
    summary = "Discovered in " + Num(ValueCount) + " out of " + Num(OfferedCount) + nouns;
    if (SplitServers) summary += " (" + Num(ServerCount) + " servers, " + Num(ClientCount) + " clients)";
  }
  Values.Sort(true);

  struct Row {
    const char* label;
    const U32Group& u32;
    const Group<double>& dbl;
    const TextGroup& text;
    std::int32_t count;
  };
  std::vector<Row> rows;
  const auto collectRows = [&](bool allNeedsValues) {
    if (!allNeedsValues || ValueCount != 0) rows.push_back({"All", U32All, DoubleAll, TextAll, ValueCount});
    if (SplitServers) {
      if (ClientCount != 0) rows.push_back({"Client", U32Clients, DoubleClients, TextClients, ClientCount});
      if (ServerCount != 0) rows.push_back({"Server", U32Servers, DoubleServers, TextServers, ServerCount});
    }
  };
  // Average of a group, in 64 bits.
  const auto avg = [](const Row& r) { return r.u32.sum / static_cast<std::uint64_t>(r.count); };
  bool ratio = false;
  bool sizedRatio = false;
  switch (fieldCode) {
    case 2:
      collectRows(false);
      BeginHTMLTable("&nbsp;", "From", "To", "", "");
      for (const Row& r : rows) WriteHTMLRow(r.label, FormatIPv4(r.u32.minimum, "---"), FormatIPv4(r.u32.maximum, "---"), "", "");
      break;
    case 6:
    case 46: {
      const std::string u = fieldCode == 6 ? " ms" : " %";
      collectRows(true);
      BeginHTMLTable("&nbsp;", "Min", "Max", "Average", "");
      for (const Row& r : rows) WriteHTMLRow(r.label, Num(r.u32.minimum) + u, Num(r.u32.maximum) + u, Num(avg(r)) + u, "");
      break;
    }
    case 7: {
      const auto pct = [](double v) { return FormatTools::DecimalText(v, 2, " %"); };
      collectRows(true);
      BeginHTMLTable("&nbsp;", "Min", "Max", "Average", "");
      for (const Row& r : rows) WriteHTMLRow(r.label, pct(r.dbl.minimum), pct(r.dbl.maximum), pct(r.dbl.sum / r.count), "");
      break;
    }
    case 8:
    case 19:
    case 20:
    case 21:
    case 25:
    case 26:
    case 28:
    case 41: {
      const std::string u = fieldCode == 19 ? " device(s)" : "";
      collectRows(true);
      BeginHTMLTable("&nbsp;", "Min", "Max", "Combined", "Average");
      for (const Row& r : rows) {
        WriteHTMLRow(r.label, Num(r.u32.minimum) + u, Num(r.u32.maximum) + u, Num(r.u32.sum) + u, Num(avg(r)) + u);
      }
      ratio = true;
      break;
    }
    case 10:
      collectRows(false);
      BeginHTMLTable("&nbsp;", "From", "To", "", "");
      for (const Row& r : rows) WriteHTMLRow(r.label, StampOf(r.u32.minimum), StampOf(r.u32.maximum), "", "");
      break;
    case 13:
    case 27:
    case 22:
    case 23:
    case 24:
    case 29: {
      const bool frequency = fieldCode == 29;
      const int unit = (fieldCode == 13 || fieldCode == 27) ? kUnitMb : kUnitGb;
      const auto f = [frequency, unit](double v) {
        return frequency ? FormatTools::FrequencyText(kUnitMhz, 0, v) : FormatTools::ByteSizeText(unit, 0, v);
      };
      collectRows(true);
      BeginHTMLTable("&nbsp;", "Min", "Max", "Combined", "Average");
      for (const Row& r : rows) {
        WriteHTMLRow(r.label, f(r.u32.minimum), f(r.u32.maximum), f(static_cast<double>(r.u32.sum)),
                     f(static_cast<double>(avg(r))));
      }
      sizedRatio = true;
      break;
    }
    case 32:
      collectRows(false);
      BeginHTMLTable("&nbsp;", "Min", "Max", "", "");
      for (const Row& r : rows) WriteHTMLRow(r.label, Num(r.u32.minimum), Num(r.u32.maximum), "", "");
      break;
    case 45:
      collectRows(false);
      BeginHTMLTable("&nbsp;", "Min", "Max", "", "");
      for (const Row& r : rows) {
        WriteHTMLRow(r.label, TextTools::EscapeHtml(r.text.minimum), TextTools::EscapeHtml(r.text.maximum), "", "");
      }
      break;
    default: {
      // A column without figures: its distinct texts with their counts, the
      // texts behind a yes-count (descriptions), or (a yes/no column) the
      // summary alone.
      UniqueCounterClass& listed = k > 0 ? Values : CountedTexts;
      if (listed.Items().empty()) {
        writer.WriteLine(writer.DivText(summary, "font-size: 10px;", "", ""), false);
        return;
      }
      listed.Sort(true);
      writer.WriteTagList("div", "", true, "", "", nullptr);
      writer.WriteTag("table", "ReportContent", true, "", "", "2,0,0,80%");
      writer.WriteCell("Value", 1, true, "");
      writer.WriteCell("Count", 2, true, "");
      for (const UniqueCounterItem& item : listed.Items()) {
        writer.WriteCell(TextTools::EscapeHtml(item.text), 1, false, "");
        writer.WriteCell(Num(item.count), 2, false, "");
      }
      break;
    }
  }
  EndHTMLTable(summary);
  if (ratio && ShowRatio) {
    WriteHTMLRatio("Combined", static_cast<double>(U32Servers.sum), static_cast<double>(U32Clients.sum));
  }
  if (sizedRatio && ShowRatio) WriteHTMLSizedRatio("Combined", fieldCode);
}

}  // namespace qv
