#include "common/settings/smtp_transport_settings.h"

namespace qv {

SmtpTransportSettings SmtpTransportSettingsFrom(const ServiceSettings& settings) {
  SmtpTransportSettings transport;
  transport.requireTls = settings.smtpRequireTls;
  transport.verifyPeer = settings.smtpVerifyPeer;
  transport.caFile = settings.smtpCaFile;
  return transport;
}

}  // namespace qv
