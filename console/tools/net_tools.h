// The rules of the network tools window (kind 15) without a window: the
// three tools' texts, the resolution of wake-up targets, the Wake-on-LAN
// run, the message run, and the shutdown and abort jobs with their log.
//
// Wake-up targets are lines of the target box: a MAC address as typed, or
// "<MAC text>, <display name>" for a known device. The run sends each
// line's datagram `repeat` times to one address and UDP port (9 unless
// another is given: port 0 reaches nothing on Linux), logs every failed
// send with its reason, and stops with one error when the socket cannot be
// opened or broadcasting cannot be switched on.
//
// Shutdown and abort are method jobs of the batch engine ({99, 3}), which
// the window polls like any other job: a WinRM connection may take ten
// seconds, so nothing blocks the window. The shutdown calls
// Win32ShutdownTracker on the target's Win32_OperatingSystem; the abort
// starts "shutdown.exe /a" through Win32_Process.Create.
//
// Pure functions over their arguments; the sender and the messenger are the
// caller's. User-interface thread only where a model is read.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/connectors/batch_query.h"
#include "common/connectors/wake_on_lan.h"
#include "console/framework/edit_limits.h"

namespace qv {

class DynamicData;
class EngineData;
class UserMessenger;

enum NetTool : int { kNetToolNone = 0, kNetToolWake = 1, kNetToolMessage = 2, kNetToolShutdown = 3, kNetToolLog = 4 };

// The caption, the Perform button's caption (empty: hidden) and the
// description of a tool; all empty for an unknown tool.
struct NetToolTexts {
  std::string caption;
  std::string perform;
  std::string description;
};
NetToolTexts NetToolTextsOf(int tool);

// What a resolution or a run writes: lines for the log page and for the
// report box, and the number of failures.
struct NetToolOutput {
  std::vector<std::string> log;
  std::vector<std::string> report;
  // What the user typed that was refused, one line each (a word that is
  // neither a device nor a MAC address); the window says it in a message.
  std::vector<std::string> refused;
  int errors = 0;
};

// The MAC address of a device; 0 or below when none is known.
using DeviceMacFunction = std::function<int64_t(const DynamicData&)>;

// Resolves a filter text into target lines (appended to `lines`), offline
// devices included: known devices with a MAC give "<MAC>, <display name>",
// known devices without one a log line; unknown words that parse as a MAC
// are taken as typed, others logged as not valid. The report names the
// added and the refused devices.
NetToolOutput ResolveWakeTargets(const EngineData* model, const DeviceMacFunction& mac, const std::string& text,
                                 const std::string& workstation, std::vector<std::string>& lines);

// A target line's label (after the first ",", trimmed, at most 255
// characters; the whole line without one) and MAC address.
struct WakeLine {
  std::string label;
  int64_t mac = 0;
};
WakeLine ParseWakeLine(const std::string& line);

// The ports a wake-up datagram may go to: port 0 is no destination.
inline constexpr NumberRange kWakePortRange{1, 65535};

// Sends the wake-up datagram of every line. `sender` is opened here. A port
// outside kWakePortRange is refused with its range before anything is
// opened or sent.
// `perTarget`, when given, gets each line's label and outcome.
NetToolOutput RunWakeOnLan(const std::vector<std::string>& lines, const std::string& address, uint16_t port,
                           int repeat, WakeOnLanSender& sender,
                           std::vector<std::pair<std::string, WakeSendResult>>* perTarget = nullptr);

// Sends `text` to every target through `messenger`; the sender's name, when
// given, leads the text ("<from>: <text>"), the messenger carrying no
// sender of its own.
NetToolOutput SendNetMessages(const std::vector<std::string>& targets, const std::string& from,
                              const std::string& text, UserMessenger& messenger);

// The targets of a filter text, offline devices included.
std::vector<std::string> NetToolTargets(const EngineData* model, const std::string& text,
                                        const std::string& workstation);

// The question asked before a shutdown of more than one device.
std::string ShutdownQuestion(const std::vector<std::string>& targets);

struct ShutdownOptions {
  int seconds = 30;
  std::string message;
  bool force = false;
  bool reboot = false;
  bool useDeviceSecurity = true;
};
// The Win32ShutdownTracker flags: 1 shut down, 2 reboot, +4 force.
int32_t ShutdownFlags(bool reboot, bool force);
// The method job of a shutdown, or of its abort.
std::unique_ptr<BatchQuery> MakeShutdownJob(const std::vector<std::string>& targets, const ShutdownOptions& options);
std::unique_ptr<BatchQuery> MakeAbortShutdownJob(const std::vector<std::string>& targets, bool useDeviceSecurity);
// The log of a finished shutdown (abort false) or abort job: one line per
// target from its state and result text, the errors counted.
NetToolOutput ShutdownJobLog(const BatchQuery& job, bool abort);

}  // namespace qv
