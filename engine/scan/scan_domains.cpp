#include "engine/scan/scan_domains.h"

#include <memory>

#include "common/base/format_tools.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/event_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"

namespace qv {

namespace {

inline constexpr uint8_t kOptionNotifyNewDomain = 1u << 4;
inline constexpr uint32_t kEventFlagNewRecord = 1u << 9;

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

DomainWorkGroup* FindOrCreateDomain(ScanningEngine& engine, const std::string& name, const std::string& suffix) {
  std::string full = Trim(name);
  const std::string tail = Trim(suffix);
  if (!full.empty() && !tail.empty()) full += "." + tail;
  if (full.empty()) {
    WriteEngineLog(engine, 9, 0, nullptr, false, "Empty domain. Cannot create!");
    return nullptr;
  }
  EngineData& model = engine.Model();
  if (DomainWorkGroup* found = model.FindDomainByName(TextTools::ToLowerAscii(full))) return found;
  const int16_t id = static_cast<int16_t>(++model.store.highestRecordId);
  auto made = std::make_unique<DomainWorkGroup>(full, id, model.FindDomain(kDefaultDeviceDomainId));
  made->firstSeen = TimeTag::FromRaw(model.cycleTimeTag);
  DomainWorkGroup* domain = model.AppendDomain(std::move(made));
  WriteEngineLog(engine, 5, 5, nullptr, false, "New domain: " + domain->FullName());
  if (model.store.engineOptions & kOptionNotifyNewDomain) {
    auto event = std::make_unique<EventObject>(0, static_cast<uint32_t>(id), true,
                                               kEventKindNotification);
    event->SetFlags(event->Flags() | kEventFlagNewRecord);
    model.Events().push_back(std::move(event));
  }
  return domain;
}

bool DomainDueForScan(const DomainWorkGroup& domain, DateTime cycleTime) {
  if (domain.id <= 0 || domain.scanInterval == 0) return true;
  return FormatTools::MinutesBetween(cycleTime, domain.lastSeen.Decode()) >= domain.scanInterval;
}

}  // namespace qv
