#include "console/information/node_commits.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/model/commit_id_delta.h"
#include "common/model/id_list_commits.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/console_services.h"
#include "console/framework/delete_question.h"
#include "console/framework/send_check.h"
#include "common/records/pairings.h"
#include "console/information/device_information.h"
#include "console/information/user_information.h"

namespace qv {

NodeCommits::NodeCommits(DeviceInformation& window, MessageBoxService* messages)
    : NodeCommits(window.Settings(), window.EditDevice(), messages, kDeviceCommitTexts, &window.Baseline()) {}

NodeCommits::NodeCommits(UserInformation& window, MessageBoxService* messages)
    : NodeCommits(window.Settings(), window.EditUser(), messages, kUserCommitTexts, &window.Baseline()) {}

EngineData& NodeCommits::Model() const { return *settings_.Model(); }

template <std::size_t N>
int NodeCommits::Send(std::string_view kind, const std::array<std::uint8_t, N>& payload, const FieldMark* mark) {
  const std::string name(kind);
  const int result = settings_.Commit(name, payload.data(), static_cast<int>(payload.size()), mark);
  if (observer_) observer_(name, static_cast<int>(payload.size()), result);
  return result;
}

template <std::size_t N>
std::optional<FieldMark> NodeCommits::MarkOf(std::string_view kind,
                                             std::array<std::uint8_t, N> (*cut)(const DynamicDataImage&),
                                             const DynamicData* current) const {
  if (baseline_ == nullptr || baseline_->recordId != copy_.recordId) return std::nullopt;
  const auto after = cut(copy_);
  const auto read = cut(*baseline_);
  if (current == nullptr) return ComputeFieldMark(kind, after, {read});
  const auto now = cut(*current);
  return ComputeFieldMark(kind, after, {read, now});
}

SendCheck NodeCommits::Check() const { return SendCheck(settings_, windowClosed_); }

bool NodeCommits::Refused(const SendCheck& check) {
  std::string refusal = check.Refusal();
  if (refusal.empty()) return false;
  status_ = std::move(refusal);
  return true;
}

void NodeCommits::ReportFailure(int code) {
  status_ = kWriteFailure + std::to_string(code);
  // -2 and -3 went to the model's error reporter with their reason, which
  // the main window shows.
  if (code == kCommitNotOpened || code == kCommitWriteFailed) return;
  // Any other refusal is said here, once, with the reason the model
  // reported (the write-access list; the database moved away, replaced or
  // damaged), which the main window then does not show a second time.
  if (const std::string reason = settings_.TakeCommitRefusalReason(); !reason.empty()) status_ += ": " + reason;
  if (messages_ != nullptr) messages_->Show(status_, "Quorvantis", MessageButtons::kOk, MessageIcon::kError);
}

NodeCommitOutcome NodeCommits::CommitValues(bool commitOnly, bool full, bool noSla) {
  DynamicData& copy = copy_;
  NodeCommitOutcome outcome;
  EngineData& model = Model();
  DynamicData* current = model.FindNode(nullptr, copy.recordId, true);
  DynamicData* stored = commitOnly ? nullptr : current;
  // Each record sent with its field mark, for the model's record to take.
  std::vector<std::pair<std::string_view, std::optional<FieldMark>>> sentMarks;
  int failed = 0;
  {
    // The records of one change go out together, with one flush, or none
    // of them does.
    CommitFileBurst burst = model.CommitBurst();
    const auto sent = [&failed](int answer) {
      if (answer <= 0 && failed == 0) failed = answer < 0 ? answer : -1;
      return answer;
    };
    const auto send = [&](std::string_view kind, auto cut) {
      std::optional<FieldMark> mark = MarkOf(kind, cut, current);
      const int answer = sent(Send(kind, cut(copy), mark ? &*mark : nullptr));
      sentMarks.emplace_back(kind, std::move(mark));
      return answer;
    };
    outcome.values = send(kCommitNodeValues, NodeValuesPayload);
    if (failed == 0 && full) {
      outcome.values2 = send(kCommitNodeValues2, NodeValues2Payload);
      if (failed == 0 && !noSla) outcome.sla = send(kCommitNodeSla, NodeSlaPayload);
    }
    if (failed == 0 && stored != nullptr && stored->basic.domainId != copy.basic.domainId) {
      copy.changeRequest = (static_cast<uint32_t>(kChangeRequestDomain) << 16) | copy.basic.domainId;
      outcome.domainMove = send(kCommitNodeValues, NodeValuesPayload);
    }
    if (failed != 0) {
      (void)burst.Discard();
    } else if (!burst.Finish()) {
      // The flush cut every record away; the model's reporter said why.
      failed = kCommitWriteFailed;
    }
  }
  if (failed != 0) {
    // Nothing of the change was sent: the records answered as written were
    // cut away with the one that failed.
    if (outcome.values > 0) outcome.values = failed;
    if (outcome.domainMove > 0) outcome.domainMove = failed;
    ReportFailure(failed);
    return outcome;
  }
  if (commitOnly) {
    if (baseline_ != nullptr) *baseline_ = copy;
    return outcome;
  }
  if (stored != nullptr) {
    // The record's fields that were sent take the marked ones only, as the
    // applier takes them; the rest of the record follows the copy.
    DynamicData sentFields(*stored);
    for (const auto& [kind, mark] : sentMarks) TakeNodeFields(kind, mark ? &*mark : nullptr, copy, sentFields);
    DynamicData merged(copy);
    for (const auto& [kind, mark] : sentMarks) TakeNodeFields(kind, nullptr, sentFields, merged);
    *stored = merged;  // keeps the model's chain link
    copy = merged;
    model.EmptyNodeCache();
    outcome.modelUpdated = true;
  }
  if (baseline_ != nullptr) *baseline_ = copy;
  settings_.refreshNodes = true;
  status_ = texts_.updated;
  return outcome;
}

int NodeCommits::CommitMailAddress(const std::string& address) {
  EngineData& model = Model();
  PairingTextEntry* entry = Pairings::FindText(model.AddressTable(), copy_.recordId, false);
  if (!address.empty()) {
    if (address == model.NodeMailAddress(&copy_, true)) return 0;
    PairingTextEntry changed{};
    if (entry != nullptr) changed = *entry;
    changed.Set(address, copy_.recordId, false);
    const int result = Send(kCommitEmail, EmailPayload(changed));
    if (result <= 0) {
      ReportFailure(result);
      return result;
    }
    if (entry != nullptr) {
      *entry = changed;
    } else {
      // A database that never held an address has no table yet: made as
      // the engine's applier makes it, or the address would live only in
      // the commit file and the page would show the domain's again.
      if (model.AddressTable() == nullptr) model.SetAddressTable(std::make_unique<Pairings>(kPairingsKindTexts));
      Pairings::AddText(model.AddressTable(), copy_.recordId, false, address);
    }
    status_ = texts_.updated;
    return result;
  }
  if (entry == nullptr) return 0;
  PairingTextEntry emptied = *entry;
  emptied.Set(std::string_view(), copy_.recordId, false);
  const int result = Send(kCommitEmail, EmailPayload(emptied));
  if (result <= 0) {
    ReportFailure(result);
    return result;
  }
  entry->Clear();
  status_ = texts_.updated;
  return result;
}

int NodeCommits::CommitMonitorLists() {
  DynamicData& copy = copy_;
  DynamicData* stored = Model().FindNode(nullptr, copy.recordId, true);
  // The ids the user added and removed against the lists the window read:
  // another console's change of the same lists stays.
  std::optional<IdDelta> delta;
  if (baseline_ != nullptr && baseline_->recordId == copy.recordId) {
    delta.emplace();
    AppendListDelta(*delta, IdDeltaList::kMonitors, baseline_->monitorIds, copy.monitorIds);
    AppendListDelta(*delta, IdDeltaList::kResponses, baseline_->responseIds, copy.responseIds);
  }
  const auto payload = NodeMonitorsPayload(copy);
  const std::string name(kCommitNodeMonitors);
  // As ClientSetupData::Commit: nothing is sent from a read-only mount.
  const int result = !delta ? settings_.Commit(name, payload.data(), static_cast<int>(payload.size()))
                     : settings_.Mount().StateCode() == YDB_Status::kStateReadOnly
                         ? -1
                         : AppendIdDeltaRecord(Model(), kCommitNodeMonitors, payload, *delta);
  if (observer_) observer_(name, static_cast<int>(payload.size()), result);
  if (result <= 0) {
    ReportFailure(result);
    return result;
  }
  if (stored != nullptr) {
    // The model takes the change as the applier will; the copy shows the
    // model's lists then.
    if (delta) {
      ApplyListDelta(*delta, stored->monitorIds, stored->responseIds);
    } else {
      TakeNodeFields(kCommitNodeMonitors, nullptr, copy, *stored);
    }
    TakeNodeFields(kCommitNodeMonitors, nullptr, *stored, copy);
  }
  if (baseline_ != nullptr && baseline_->recordId == copy.recordId) {
    TakeNodeFields(kCommitNodeMonitors, nullptr, copy, *baseline_);
  }
  settings_.refreshNodes = true;
  status_ = texts_.updated;
  return 1;
}

NodeEditResult NodeCommits::ChangeDeviceType(int type, const std::string& typeName) {
  DynamicData& copy = copy_;
  if (type == copy.basic.deviceType || type <= 0 || type > 255) return NodeEditResult::kNothing;
  const uint8_t old = copy.basic.deviceType;
  copy.basic.deviceType = static_cast<uint8_t>(type);
  const SendCheck check = Check();
  const MessageResult answer =
      messages_ != nullptr
          ? messages_->Show("Please confirm that you wish to change the device to '" + typeName + "'", "Quorvantis",
                            MessageButtons::kOkCancel, MessageIcon::kWarning)
          : MessageResult::kOk;
  if (answer != MessageResult::kOk || Refused(check)) {
    copy.basic.deviceType = old;
    return answer != MessageResult::kOk ? NodeEditResult::kNothing : NodeEditResult::kFailed;
  }
  copy.changeRequest = (static_cast<uint32_t>(kChangeRequestDeviceType) << 16) | static_cast<uint32_t>(type);
  return Result(CommitValues(false, false));
}

NodeEditResult NodeCommits::ChangeDomain(int16_t domainId) {
  const DomainWorkGroup* domain = Model().FindDomain(domainId);
  if (domain == nullptr) return NodeEditResult::kNothing;
  const std::string question = "Do you really want to change the domain to '" + domain->FullName() + "' (" +
                               domain->KindText() + ")";
  const SendCheck check = Check();
  const MessageResult answer =
      messages_ != nullptr ? messages_->Show(question, "Really change domain", MessageButtons::kYesNo, MessageIcon::kQuestion)
                           : MessageResult::kYes;
  if (answer != MessageResult::kYes) return NodeEditResult::kNothing;
  if (Refused(check)) return NodeEditResult::kFailed;
  DynamicData& copy = copy_;
  const uint16_t old = copy.basic.domainId;
  copy.basic.domainId = static_cast<uint16_t>(domainId);
  const NodeCommitOutcome outcome = CommitValues(false, false);
  // A move that was not written leaves the copy where the model has it.
  if (!outcome.Written() && outcome.values <= 0) copy.basic.domainId = old;
  return Result(outcome);
}

NodeEditResult NodeCommits::LockToDomain(bool locked) {
  DynamicData& copy = copy_;
  const uint32_t old = copy.flags;
  copy.flags = locked ? (copy.flags | kDdLockedToDomain) : (copy.flags & ~kDdLockedToDomain);
  const NodeCommitOutcome outcome = CommitValues(false, false);
  if (!outcome.Written()) copy.flags = old;
  return Result(outcome);
}

NodeEditResult NodeCommits::Delete() {
  const SendCheck check = Check();
  const MessageResult answer =
      messages_ != nullptr
          ? messages_->Show(DeleteQuestion(Utf16ToUtf8(copy_.DisplayName(1)), texts_.deleteQuestion), "Quorvantis",
                            MessageButtons::kYesNo, MessageIcon::kQuestion)
          : MessageResult::kYes;
  if (answer != MessageResult::kYes) return NodeEditResult::kNothing;
  if (Refused(check)) return NodeEditResult::kFailed;
  DynamicData& copy = copy_;
  copy.flags |= kDdDeleted;
  const NodeCommitOutcome outcome = CommitValues(false, false);
  if (!outcome.Written()) {
    copy.flags &= ~kDdDeleted;  // the device stays, and so does the window
    return NodeEditResult::kFailed;
  }
  return NodeEditResult::kClose;
}

NodeEditResult NodeCommits::Merge(const MergeChooser& chooser) {
  if (!chooser) return NodeEditResult::kNothing;
  const SendCheck check = Check();
  const std::optional<uint32_t> other = chooser(copy_.recordId);
  if (!other || *other == 0) return NodeEditResult::kNothing;
  if (Refused(check)) return NodeEditResult::kFailed;
  const int result = Send(kCommitMerge, MergePayload(0, copy_.recordId, *other));
  if (result <= 0) {
    ReportFailure(result);
    return NodeEditResult::kFailed;
  }
  return NodeEditResult::kClose;
}

}  // namespace qv
