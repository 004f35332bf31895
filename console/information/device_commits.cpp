#include "console/information/device_commits.h"

#include <string>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/information/device_information.h"

namespace qv {

template <std::size_t N>
int DeviceCommits::Send(std::string_view kind, const std::array<std::uint8_t, N>& payload) {
  const std::string name(kind);
  const int result = window_.Settings().Commit(name, payload.data(), static_cast<int>(payload.size()));
  if (observer_) observer_(name, static_cast<int>(payload.size()), result);
  return result;
}

void DeviceCommits::ReportFailure(int code) {
  status_ = kWriteFailure + std::to_string(code);
  // -2 and -3 went to the model's error reporter with their reason.
  if (code == kCommitNotOpened || code == kCommitWriteFailed) return;
  if (messages_ != nullptr) messages_->Show(status_, "Quorvantis", MessageButtons::kOk, MessageIcon::kError);
}

DeviceCommitOutcome DeviceCommits::CommitDeviceValues(bool commitOnly, bool full) {
  ClientSetupData& settings = window_.Settings();
  DynamicData& copy = window_.EditDevice();
  DeviceCommitOutcome outcome;
  outcome.values = Send(kCommitNodeValues, NodeValuesPayload(copy));
  if (outcome.values <= 0) {
    ReportFailure(outcome.values);
    return outcome;
  }
  if (full) {
    outcome.values2 = Send(kCommitNodeValues2, NodeValues2Payload(copy));
    if (outcome.values2 < 0) ReportFailure(outcome.values2);
    outcome.sla = Send(kCommitNodeSla, NodeSlaPayload(copy));
    if (outcome.sla < 0) ReportFailure(outcome.sla);
  }
  if (commitOnly || !outcome.Written()) return outcome;

  EngineData& model = window_.Model();
  DynamicData* stored = model.FindNode(nullptr, copy.recordId, false);
  if (stored != nullptr) {
    if (stored->basic.domainId != copy.basic.domainId) {
      copy.changeRequest = (static_cast<uint32_t>(kChangeRequestDomain) << 16) | copy.basic.domainId;
      outcome.domainMove = Send(kCommitNodeValues, NodeValuesPayload(copy));
      if (outcome.domainMove <= 0) {
        ReportFailure(outcome.domainMove);
        if (outcome.domainMove == 0) outcome.domainMove = -1;
        return outcome;
      }
    }
    *stored = copy;  // keeps the model's chain link
    model.EmptyNodeCache();
    outcome.modelUpdated = true;
  }
  settings.refreshNodes = true;
  status_ = kDeviceSettingsUpdated;
  return outcome;
}

int DeviceCommits::CommitMonitorLists() {
  const DynamicData& copy = window_.Device();
  const int result = Send(kCommitNodeMonitors, NodeMonitorsPayload(copy));
  if (result <= 0) {
    ReportFailure(result);
    return result;
  }
  if (DynamicData* stored = window_.Model().FindNode(nullptr, copy.recordId, false)) {
    std::copy(std::begin(copy.monitorIds), std::end(copy.monitorIds), std::begin(stored->monitorIds));
    std::copy(std::begin(copy.responseIds), std::end(copy.responseIds), std::begin(stored->responseIds));
  }
  window_.Settings().refreshNodes = true;
  status_ = kDeviceSettingsUpdated;
  return 1;
}

DeviceEditResult DeviceCommits::ChangeDeviceType(int type, const std::string& typeName) {
  DynamicData& copy = window_.EditDevice();
  if (type == copy.basic.deviceType || type <= 0 || type > 255) return DeviceEditResult::kNothing;
  const uint8_t old = copy.basic.deviceType;
  copy.basic.deviceType = static_cast<uint8_t>(type);
  const MessageResult answer =
      messages_ != nullptr
          ? messages_->Show("Please confirm that you wish to change the device to '" + typeName + "'", "Quorvantis",
                            MessageButtons::kOkCancel, MessageIcon::kWarning)
          : MessageResult::kOk;
  if (answer != MessageResult::kOk) {
    copy.basic.deviceType = old;
    return DeviceEditResult::kNothing;
  }
  copy.changeRequest = (static_cast<uint32_t>(kChangeRequestDeviceType) << 16) | static_cast<uint32_t>(type);
  return Result(CommitDeviceValues(false, false));
}

DeviceEditResult DeviceCommits::ChangeDomain(int16_t domainId) {
  const DomainWorkGroup* domain = window_.Model().FindDomain(domainId);
  if (domain == nullptr) return DeviceEditResult::kNothing;
  const std::string question = "Do you really want to change the domain to '" + domain->FullName() + "' (" +
                               domain->KindText() + ")";
  const MessageResult answer =
      messages_ != nullptr ? messages_->Show(question, "Really change domain", MessageButtons::kYesNo, MessageIcon::kQuestion)
                           : MessageResult::kYes;
  if (answer != MessageResult::kYes) return DeviceEditResult::kNothing;
  DynamicData& copy = window_.EditDevice();
  const uint16_t old = copy.basic.domainId;
  copy.basic.domainId = static_cast<uint16_t>(domainId);
  const DeviceCommitOutcome outcome = CommitDeviceValues(false, false);
  // A move that was not written leaves the copy where the model has it.
  if (!outcome.Written() && outcome.values <= 0) copy.basic.domainId = old;
  return Result(outcome);
}

DeviceEditResult DeviceCommits::LockToDomain(bool locked) {
  DynamicData& copy = window_.EditDevice();
  const uint32_t old = copy.flags;
  copy.flags = locked ? (copy.flags | kDdLockedToDomain) : (copy.flags & ~kDdLockedToDomain);
  const DeviceCommitOutcome outcome = CommitDeviceValues(false, false);
  if (!outcome.Written()) copy.flags = old;
  return Result(outcome);
}

DeviceEditResult DeviceCommits::Delete() {
  const MessageResult answer =
      messages_ != nullptr
          ? messages_->Show("Do you really want to delete this device?\n\nAll records and audit information will be lost "
                            "permanently.",
                            "Quorvantis", MessageButtons::kYesNo, MessageIcon::kQuestion)
          : MessageResult::kYes;
  if (answer != MessageResult::kYes) return DeviceEditResult::kNothing;
  DynamicData& copy = window_.EditDevice();
  copy.flags |= kDdDeleted;
  const DeviceCommitOutcome outcome = CommitDeviceValues(false, false);
  if (!outcome.Written()) {
    copy.flags &= ~kDdDeleted;  // the device stays, and so does the window
    return DeviceEditResult::kFailed;
  }
  return DeviceEditResult::kClose;
}

DeviceEditResult DeviceCommits::Merge(const MergeChooser& chooser) {
  if (!chooser) return DeviceEditResult::kNothing;
  const std::optional<uint32_t> other = chooser(window_.DeviceId());
  if (!other || *other == 0) return DeviceEditResult::kNothing;
  const int result = Send(kCommitMerge, MergePayload(0, window_.DeviceId(), *other));
  if (result <= 0) {
    ReportFailure(result);
    return DeviceEditResult::kFailed;
  }
  return DeviceEditResult::kClose;
}

}  // namespace qv
