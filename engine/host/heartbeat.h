// Three small duties of the scan cycle: warnings when the engine's log files
// grow past their configured sizes (CheckFileSizes, looked at in the log
// folder the cycle reached, never through a link), the once-a-day mail to
// the responsible user of every device or user whose task deadline has
// passed (SendNaggingMessages), and the once-a-day "I'm alive" mail after a
// configured hour (SendHeartbeat).
//
// Mails go through the engine's sender to SMTP_Server with SMTP_Login; a
// failure is logged with the sender's transcript (which never holds the
// authentication) and the mail waits in the queue like any other.
//
// Service thread only. `now` is the moment the duty judges the hour and day
// by.
#pragma once

#include "platform/date_time.h"

namespace qv {

class ScanningEngine;

// The number of warnings raised (0 to 2).
int CheckFileSizes(ScanningEngine& engine);
// Answers 1.
int SendNaggingMessages(ScanningEngine& engine, DateTime now = DateTime::Now());
// Answers 1.
int SendHeartbeat(ScanningEngine& engine, DateTime now = DateTime::Now());

}  // namespace qv
