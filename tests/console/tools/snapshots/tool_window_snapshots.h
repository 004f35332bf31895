// The tool windows' scenarios of console_snapshot: the notification centre
// (its Overview with an ignored row shown, its Setup page), the TCP port
// editor with a locked row selected, the SMTP test window after a test mail
// to a loopback server, the counter dialog and the connect-as dialog (a
// login chosen, its password masked). Each over a database of its
// own written by the engine's writer and mounted by the console's settings
// object.
// The query tools from jobs the scenario answers as the batch engine would:
// Wake-on-LAN after a run, five ping passes (statistics, three passes and
// the archive), a port scan with "- Not scanned -" rows, and the SNMP and
// WMI browsers (columns united, an access error).
#pragma once

#include <QPixmap>

namespace qv::test {

enum class ToolSnapshot {
  kNotificationsOverview,
  kNotificationsSetup,
  kTcpPortEditor,
  kSmtpTest,
  kCounterDialog,
  kNetToolsWol,
  kPingPasses,
  kPortScan,
  kSnmpBrowser,
  kWmiBrowser,
  kConnectAs,
};

QPixmap ToolWindowSnapshot(ToolSnapshot which);

}  // namespace qv::test
