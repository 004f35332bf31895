// The SMTP sender's transport settings (TLS requirement, certificate check,
// CA file) taken from the installation's service settings, so that the engine
// and the console configure a sender the same way:
//
//   SMTP_Sender sender(settings.smtpServer, settings.smtpPort, ...);
//   sender.SetTransportSettings(SmtpTransportSettingsFrom(settings));
//
// A pure function; safe to call from any thread.
#pragma once

#include "common/connectors/smtp_sender.h"
#include "common/settings/service_settings.h"

namespace qv {

SmtpTransportSettings SmtpTransportSettingsFrom(const ServiceSettings& settings);

}  // namespace qv
