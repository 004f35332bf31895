// ResendQueuedMail: the cycle's pass over the mail queue (status 9, 750).
// With a queue folder of at least three characters it points the engine's
// mail sender at the queue, the SMTP server and login of the service
// settings and lets the queue processing run with SMTP_ResendMinutes; a
// positive count of late deliveries is logged.
//
// The queue processing itself is a later part of the engine; it comes in as
// `processMailQueue` (empty: nothing is sent).
//
// Service thread only.
#pragma once

#include <functional>

namespace qv {

class SMTP_Sender;
class ScanningEngine;

// The mails delivered late; 0 when nothing ran.
using ProcessMailQueueFn = std::function<int(ScanningEngine&, SMTP_Sender&, int resendMinutes)>;

// The late deliveries the queue pass reported; 0 without a queue folder.
int ResendQueuedMail(ScanningEngine& engine, const ProcessMailQueueFn& processMailQueue);

}  // namespace qv
