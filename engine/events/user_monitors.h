// The user monitors of a cycle: every user is checked against the user
// monitors assigned to it (directly or through its domain). A user logged on
// to more devices than the monitor allows, or offline, raises an event; a
// user beyond the allowed logins of the record raises a notification. A
// monitor may warn the user, by a network message to each device the user is
// logged on to (through the engine's UserMessenger) and by a mail to the
// user's own address, but only while the user is online and above the
// limit: an offline user has nothing to be warned about.
//
// Service thread only.
#pragma once

namespace qv {

class ScanningEngine;

// Runs the check over all users; answers the number of monitor events.
int ProcessUserMonitors(ScanningEngine& engine);

}  // namespace qv
