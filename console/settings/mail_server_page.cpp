#include "console/settings/mail_server_page.h"

#include "common/base/choice_list.h"
#include "common/connectors/mail_address.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/settings/registry_server.h"
#include "console/framework/client_setup_data.h"

namespace qv {

namespace {

// The service settings the page edits; null when the model does not read
// them through the registry.
ServiceSettings* MailSettings(ClientSetupData& settings) {
  RegistryServer* server = ServiceSettingsServer(settings);
  return server != nullptr ? &server->Settings() : nullptr;
}

}  // namespace

MailForm LoadMailForm(ClientSetupData& settings, ChoiceList& logins) {
  MailForm form;
  EngineData& model = settings.ModelRef();
  if (const ServiceSettings* s = MailSettings(settings)) {
    form.server = s->smtpServer;
    form.port = s->smtpPort;
    form.sender = s->smtpSender;
    form.senderName = s->smtpFromName;
    form.login = s->smtpLogin;
    form.sendSingle = s->smtpSendSingle;
    form.heartbeatTarget = s->smtpHeartbeatTarget;
    form.heartbeatHour = s->smtpHeartbeatHrs;
    form.resendMinutes = s->smtpResendMinutes;
    form.queueFolder = s->smtpQueueFolder;
    form.requireTls = s->smtpRequireTls;
    form.verifyPeer = s->smtpVerifyPeer;
    form.caFile = s->smtpCaFile;
  } else {
    form.login = 0;
  }
  form.nagHour = model.store.ReminderHour();
  form.nagInfo = model.NaggingMailsSentToday();
  model.FillRunAsComboBox(logins, static_cast<std::int32_t>(form.login), true, true, true, "Default");
  return form;
}

std::string MailSenderLine(const std::string& address, const std::string& name) {
  if (name.empty()) return "Sender: '" + address + "'";
  return "Sender: '" + name + " <" + address + ">'";
}

std::string MailTestRefusal(const MailForm& form) {
  if (form.server.empty()) return kMailServerIllegalText;
  if (!MailAddress::AddressRefusal(form.sender).empty()) return kMailSenderIllegalText;
  if (form.port < kMailLowestPort || form.port > kMailHighestPort) return kMailPortRangeText;
  return "";
}

SmtpTransportSettings MailTransportSettings(const MailForm& form) {
  SmtpTransportSettings transport;
  transport.requireTls = form.requireTls;
  transport.verifyPeer = form.verifyPeer;
  transport.caFile = form.caFile;
  return transport;
}

bool StoreMailForm(ClientSetupData& settings, const MailForm& form) {
  if (form.port < kMailLowestPort || form.port > kMailHighestPort) return false;
  EngineData& model = settings.ModelRef();
  if (ServiceSettings* s = MailSettings(settings)) {
    s->smtpSendSingle = form.sendSingle;
    s->smtpServer = form.server;
    s->smtpSender = form.sender;
    s->smtpQueueFolder = form.queueFolder;
    s->smtpFromName = form.senderName;
    s->smtpHeartbeatTarget = form.heartbeatTarget;
    s->smtpHeartbeatHrs = form.heartbeatHour;
    s->smtpResendMinutes = form.resendMinutes;
    s->smtpLogin = form.login < 0 ? 0 : static_cast<std::int32_t>(form.login);
    s->smtpPort = form.port;
    s->smtpRequireTls = form.requireTls;
    s->smtpVerifyPeer = form.verifyPeer;
    s->smtpCaFile = form.caFile;
  }
  // The whole byte: its upper bits become 0.
  model.store.reminderHourByte = static_cast<std::uint8_t>(form.nagHour < 0 ? 0 : form.nagHour > 23 ? 23 : form.nagHour);
  return true;
}

MailApply ApplyMailPage(ClientSetupData& settings, const MailForm& form) {
  MailApply result;
  const EngineDataStore before = settings.ModelRef().store;
  if (!StoreMailForm(settings, form)) {
    result.refusal = kMailPortRangeText;
    return result;
  }
  EngineData& model = settings.ModelRef();
  result.write = WriteServiceSettings(settings);
  if (result.write.attempted) {
    const auto section = model.store.SectionBytes(kEngineSection2);
    // What the form changed: the record carries the reminder hour only when
    // the form changed it.
    const std::optional<FieldMark> mark =
        ComputeFieldMark(kCommitEngineB, section, {before.SectionBytes(kEngineSection2)});
    result.engineBCommit = settings.Commit(std::string(kCommitEngineB), section.data(),
                                           static_cast<int>(section.size()), mark ? &*mark : nullptr);
    result.committed = true;
  }
  return result;
}

std::optional<std::string> MailQueueBrowseTarget(ClientSetupData& settings, const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  return "\"" + settings.ServerPath(folder) + "\"";
}

}  // namespace qv
