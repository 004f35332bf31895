#include "console/tools/ping_scan_results.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "common/base/format_tools.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/ipv6_address.h"
#include "common/base/text_tools.h"
#include "common/records/ping_result.h"
#include "console/framework/row_tree.h"

namespace qv {

namespace {

constexpr size_t kVisiblePasses = 3;
constexpr uint32_t kRoundTripMask = 0x0FFF;
constexpr uint16_t kStatisticsFlags = 0x200;

bool HasResult(uint32_t word) { return (word & 3u) != 0; }

// Words 1..5 of a ping row that name no address: word 1 says unresolvable,
// or it is 0 ("over IPv6") while words 2..5 hold the worker's "no IPv6
// address" (0xFFFFFFFF, 0, 0, 0), which must never show as ffff:ffff::.
bool NoPingAddress(const uint32_t* words, size_t count) {
  const uint32_t v4 = count > 1 ? words[1] : 0xFFFFFFFFu;
  if (v4 == 0xFFFFFFFFu) return true;
  if (v4 != 0) return false;
  return count < 6 || (words[2] == 0xFFFFFFFFu && words[3] == 0 && words[4] == 0 && words[5] == 0);
}

}  // namespace

std::string PingScanTimeText(DateTime time) {
  std::string text = time.SecondsText().value_or("");
  if (const size_t blank = text.find(' '); blank != std::string::npos) text.replace(blank, 1, ", ");
  return text;
}

std::vector<uint32_t> PingProbeList(uint32_t timeoutMs, uint32_t ttl, uint32_t size) {
  return {kProbePingWords, kProbePingMarker, timeoutMs, ttl, size};
}

std::string PortRangeRefusal(uint32_t from, uint32_t to) {
  if (from < kFirstPort || to < kFirstPort) return "Port 0 is no port to connect to: a range starts at port 1";
  if (from > 0xFFFF || to > 0xFFFF) return "Ports end at 65535";
  return {};
}

std::vector<uint32_t> PortRangeProbeList(uint32_t from, uint32_t to) {
  if (to < from) std::swap(from, to);
  if (from < kFirstPort || to > 0xFFFF) return {};
  std::vector<uint32_t> list;
  list.reserve(to - from + 2);
  list.push_back(to - from + 1);
  for (uint32_t port = from; port <= to; ++port) list.push_back(port);
  return list;
}

std::vector<uint32_t> PortListProbeList(const std::vector<uint32_t>& ports) {
  if (ports.empty()) return {};
  std::vector<uint32_t> list{static_cast<uint32_t>(ports.size())};
  list.insert(list.end(), ports.begin(), ports.end());
  return list;
}

std::string PortTestFilter(const MonitorImage& monitor, const std::string& target) {
  if (!target.empty()) return target;
  std::string filter;
  if (monitor.ports.firstAddress != 0) {
    for (const RangeAddress& entry : RangeAddresses(monitor.ports)) {
      if (!entry.excluded) TextTools::AppendWithSeparator(filter, FormatIPv4(entry.address), ",");
    }
  }
  return filter.empty() ? "." : filter;
}

std::vector<uint32_t> PortTestPorts(const MonitorImage& monitor) {
  std::vector<uint32_t> ports;
  for (int slot = 0; slot < kMonitorPortSlots && (monitor.ports.portOptions[slot] & 1) != 0; ++slot) {
    if (monitor.ports.ports[slot] == 0) break;
    ports.push_back(monitor.ports.ports[slot]);
  }
  return ports;
}

int PingScanResults::Device::Replies() const {
  return static_cast<int>(std::count_if(passes.begin(), passes.end(), [](const PassRow& p) { return !p.timeout; }));
}

int PingScanResults::Device::Failures() const { return static_cast<int>(passes.size()) - Replies(); }

std::string PingScanResults::StatisticsText(const Device& device) {
  if (device.passes.size() < 2) return {};
  const int requests = static_cast<int>(device.passes.size());
  const int replies = device.Replies();
  const uint32_t average = replies > 0 ? device.replySum / static_cast<uint32_t>(replies) : 0;
  return std::to_string(requests) + " requests. Average: " + std::to_string(average) +
         " ms. Success rate: " + FormatTools::PercentText(replies, requests, 2);
}

void PingScanResults::Start(bool ping, const std::vector<std::string>& targets,
                            const std::vector<uint32_t>& probeList, const PortItems* labels) {
  ping_ = ping;
  labels_.clear();
  // Each probed port's label is looked up once, here: its index + 1 in
  // labels_, 0 for a port without an item.
  std::unordered_map<uint32_t, uint32_t> labelOf;
  if (!ping && labels != nullptr) {
    labelOf.reserve(labels->Items().size());
    for (const PortItems::Item& item : labels->Items()) {
      if (labelOf.try_emplace(item.port, static_cast<uint32_t>(labels_.size() + 1)).second) {
        labels_.push_back(item.text);
      }
    }
  }
  lastChange_ = 0;
  anyReply_ = false;
  devices_.clear();
  devices_.reserve(targets.size());
  for (const std::string& target : targets) {
    Device device;
    device.name = target;
    if (!ping && !probeList.empty()) {
      const size_t count = std::min<size_t>(probeList[0], probeList.size() - 1);
      device.ports.reserve(count);
      for (size_t k = 0; k < count; ++k) {
        PortRow row;
        row.port = probeList[k + 1];
        if (const auto it = labelOf.find(row.port); it != labelOf.end()) row.label = it->second;
        device.ports.push_back(row);
      }
    }
    devices_.push_back(std::move(device));
  }
}

bool PingScanResults::ShowResults(const BatchQuery& job, int pass, DateTime now) {
  if (job.LastChange.Value() == lastChange_ && lastChange_ != 0 && job.JobStatus < kJobFinished) return false;
  lastChange_ = job.LastChange.Value();
  const size_t width = job.ProbeList.empty() ? 0 : job.ProbeList[0];
  const bool finished = job.JobStatus >= kJobFinished;
  for (size_t s = 0; s < job.Targets.size(); ++s) {
    auto device = std::find_if(devices_.begin(), devices_.end(), [&](const Device& d) {
      return TextTools::EqualsIgnoringCaseAscii(d.name, job.Targets[s]);
    });
    if (device == devices_.end()) continue;
    // The target's text is whole only once its worker ended: it is read
    // when the job has.
    if (finished) {
      const bool failed = s < job.ResultTexts.size() && job.ResultTexts[s].has_value();
      device->failure = failed ? *job.ResultTexts[s] : std::string();
    }
    const bool has = width > 0 && job.Results.size() >= (s + 1) * width;
    const uint32_t* words = has ? job.Results.data() + s * width : nullptr;
    if (ping_) {
      ShowPing(*device, words, has ? width : 0, pass, now);
    } else {
      ShowScan(*device, words, has ? width : 0, finished, now);
    }
  }
  return true;
}

void PingScanResults::ShowPing(Device& device, const uint32_t* words, size_t count, int pass, DateTime now) {
  const uint32_t r = count > 0 ? words[0] : 0;
  if (!HasResult(r) || device.lastPass == pass) return;
  device.lastPass = pass;
  PassRow row;
  row.pass = pass;
  row.time = now;
  const uint32_t address = count > 1 ? words[1] : 0xFFFFFFFFu;
  std::string protocol = "<n/a>";
  if (NoPingAddress(words, count)) {
    row.texts.push_back("---");
  } else if (address != 0) {
    row.texts.push_back(FormatIPv4(ByteSwap32(address)));
    protocol = "IPv4";
  } else {
    IPv6 v6;
    for (size_t i = 0; i < 4; ++i) v6.address[i] = count > 2 + i ? words[2 + i] : 0;
    v6.Format();
    row.texts.push_back(v6.text);
    protocol = "IPv6";
  }
  row.timeout = (r & 3u) == 1 || r < 0x10000;
  if (row.timeout) {
    row.texts.push_back("Timeout");
  } else {
    const uint16_t ping = static_cast<uint16_t>(r >> 16);
    row.milliseconds = static_cast<uint16_t>(ping & kRoundTripMask);
    row.texts.push_back(PingResultText(ping, false));
    device.replySum += row.milliseconds;
    anyReply_ = true;
  }
  row.texts.push_back(protocol);
  row.texts.push_back(PingScanTimeText(now));
  device.passes.insert(device.passes.begin(), std::move(row));
}

void PingScanResults::ShowScan(Device& device, const uint32_t* words, size_t count, bool finished, DateTime now) {
  for (size_t k = 0; k < device.ports.size(); ++k) {
    PortRow& row = device.ports[k];
    if (row.done) continue;
    const uint32_t e = k < count ? words[k] : 0;
    if (HasResult(e) && (e >> 16) == row.port) {
      const bool failed = (e & 3u) == kProbePortClosed;
      row.value = row.port | (failed ? kPingValueFailed : 0);
      row.icon = failed ? kPingIconTimeout : kPingIconDone;
      row.time = now;
      row.done = true;
    } else if (finished) {
      row.value = row.port | kPingValueNotScanned;
      row.icon = kPingIconFailure;
      row.done = true;
    }
  }
  if (finished || (!device.ports.empty() && device.ports.back().done)) device.icon = kPingIconDone;
}

void PingScanResults::Render(RowTree& tree) const {
  tree.HoldUpdates(true);
  tree.Clear();
  // Room for every row at once: a scan of all ports is 65,535 rows, which
  // would otherwise move the tree's rows again and again as it grows.
  size_t rows = devices_.size();
  for (const Device& device : devices_) {
    rows += device.failure.empty() ? (ping_ ? device.passes.size() + 2 : device.ports.size()) : 1;
  }
  tree.Reserve(rows);
  // Rows read in one poll share their time: its text is made once per run
  // of equal times.
  DateTime timeOf;
  std::string timeText;
  bool timeMade = false;
  for (const Device& device : devices_) {
    TreeRowRecord top;
    top.caption = device.name;
    top.imageIndex = device.failure.empty() ? device.icon : kPingIconFailure;
    top.id = static_cast<int32_t>(device.lastPass);
    top.flags = 0x2001;
    const TreeRowTree::RowId parent = tree.AppendRow(TreeRowTree::kNoRow, std::move(top));
    if (!device.failure.empty()) {
      // Nothing was sent to a name that did not resolve: one row says so,
      // without time-outs, an average or port failures that never were.
      // The passes and ports stay (FailureWords still counts them).
      TreeRowRecord status;
      status.caption = device.failure;
      status.imageIndex = kPingIconFailure;
      tree.AppendRow(parent, std::move(status));
      continue;
    }
    if (ping_) {
      if (device.passes.size() >= 2) {
        TreeRowRecord statistics;
        statistics.caption = StatisticsText(device);
        statistics.imageIndex = kPingIconStatistics;
        statistics.id = device.Failures();
        statistics.flags = kStatisticsFlags;
        tree.AppendRow(parent, std::move(statistics));
      }
      const auto passRecord = [](const PassRow& pass) {
        TreeRowRecord row;
        row.imageIndex = pass.timeout ? kPingIconTimeout : kPingIconDone;
        row.id = pass.timeout ? static_cast<int32_t>(kPingValueFailed) : 0;
        row.strings = pass.texts;
        return row;
      };
      const bool archive = device.passes.size() > kVisiblePasses;
      const size_t visible = std::min(device.passes.size(), kVisiblePasses);
      for (size_t i = 0; i < visible; ++i) tree.AppendRow(parent, passRecord(device.passes[i]));
      if (archive) {
        TreeRowRecord row;
        row.caption = "Archive";
        row.imageIndex = kPingIconArchive;
        const TreeRowTree::RowId held = tree.AppendRow(parent, std::move(row));
        for (size_t i = visible; i < device.passes.size(); ++i) tree.AppendRow(held, passRecord(device.passes[i]));
      }
      continue;
    }
    for (const PortRow& port : device.ports) {
      TreeRowRecord row;
      row.imageIndex = port.icon;
      row.id = static_cast<int32_t>(port.value != 0 ? port.value : port.port);
      if (!port.done) {
        row.caption = std::to_string(port.port);
        tree.AppendRow(parent, std::move(row));
        continue;
      }
      std::vector<std::string>& texts = row.strings.emplace();
      if ((port.value & kPingValueNotScanned) != 0) {
        texts.reserve(3);
        texts.emplace_back();
        texts.push_back(std::to_string(port.port));
        texts.emplace_back("- Not scanned -");
      } else {
        if (!timeMade || !(port.time == timeOf)) {
          timeOf = port.time;
          timeText = PingScanTimeText(port.time);
          timeMade = true;
        }
        texts.reserve(4);
        texts.emplace_back();
        texts.push_back(port.label != 0 ? labels_[port.label - 1] : std::to_string(port.port));
        texts.emplace_back((port.value & kPingValueFailed) != 0 ? "Failure" : "Success");
        texts.push_back(timeText);
      }
      tree.AppendRow(parent, std::move(row));
    }
  }
  tree.HoldUpdates(false);
}

std::vector<uint32_t> PingScanResults::FailureWords() const {
  std::vector<uint32_t> words;
  for (const Device& device : devices_) {
    if (ping_) {
      for (const PassRow& pass : device.passes) {
        if (pass.timeout) words.push_back(kPingValueFailed);
      }
      continue;
    }
    for (const PortRow& port : device.ports) {
      if (port.value > 0xFFFF) words.push_back(port.value);
    }
  }
  return words;
}

}  // namespace qv
