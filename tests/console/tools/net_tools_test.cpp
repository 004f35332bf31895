#include "console/tools/net_tools.h"

#include <gtest/gtest.h>

#include <map>

#include "common/base/fixed_text.h"
#include "common/base/mac_address.h"
#include "platform/user_messenger.h"
#include "common/model/engine_data.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

// Records what it is asked to deliver; fails for the names it is told to.
class RecordingMessenger : public UserMessenger {
 public:
  Status Send(const std::string& device, const std::string& text) override {
    sent.emplace_back(device, text);
    if (device == "unreachable") return Status(StatusCode::kUnreachable, device, "cannot reach");
    return Status::Ok();
  }
  std::vector<std::pair<std::string, std::string>> sent;
};

class NetToolsTest : public ::testing::Test {
 protected:
  NetToolsTest() {
    model.AppendDevice(test::MakeNode(1, 1, "pc-with-mac", 1));
    model.AppendDevice(test::MakeNode(1, 2, "pc-without", 1));
    macs[1] = 0x001122334455;
  }
  DeviceMacFunction Mac() {
    return [this](const DynamicData& device) -> int64_t {
      const auto found = macs.find(device.recordId);
      return found == macs.end() ? 0 : found->second;
    };
  }
  EngineData model;
  std::map<uint32_t, int64_t> macs;
};

TEST_F(NetToolsTest, WakeTargetsFromDevicesAndTypedAddresses) {
  std::vector<std::string> lines;
  const NetToolOutput out =
      ResolveWakeTargets(&model, Mac(), "pc-with-mac;pc-without;00-AA-BB-CC-DD-EE;not-a-mac", "ws", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"00-11-22-33-44-55, pc-with-mac", "00-AA-BB-CC-DD-EE"}));
  EXPECT_EQ(out.log, (std::vector<std::string>{"pc-without The MAC address could not be resolved",
                                               "MAC address not valid (not-a-mac)"}));
  EXPECT_EQ(out.report, (std::vector<std::string>{"pc-with-mac added.", "pc-without could not be added."}));
}

TEST(NetTools, WakeLineLabels) {
  struct Case {
    const char* line;
    const char* label;
    int64_t mac;
  };
  for (const Case& c : {Case{"00-11-22-33-44-55", "00-11-22-33-44-55", 0x001122334455},
                        Case{"00-11-22-33-44-55,   pc-1  ", "pc-1", 0x001122334455},
                        Case{"bad, pc-2", "pc-2", SystemTools::kMacWrongLength}}) {
    const WakeLine parsed = ParseWakeLine(c.line);
    EXPECT_EQ(parsed.label, c.label) << c.line;
    EXPECT_EQ(parsed.mac, c.mac) << c.line;
  }
}

TEST(NetTools, WakeRunLogsThePortAndEveryFailedSend) {
  WakeOnLanSender sender;
  // An address that does not parse: every send fails, and says so.
  const NetToolOutput out = RunWakeOnLan({"00-11-22-33-44-55"}, "no-address", 9, 2, sender);
  EXPECT_EQ(out.log[1], "Packets will be sent to port #9");
  EXPECT_EQ(out.log[2], "Wake: '00-11-22-33-44-55'");
  EXPECT_EQ(out.log[3], "Packet sent 0 times");
  EXPECT_NE(out.log[4].find("2 sends failed: "), std::string::npos) << out.log[4];
  EXPECT_EQ(out.log[5], "Total packet size: 0 bytes\r\n");
  EXPECT_EQ(out.errors, 1);
  EXPECT_EQ(out.report.back(), "\r\nDone. See log for more details.");
  EXPECT_EQ(out.report[1], "\r\n1 errors detected.");
}

// Port 0 is no destination (sendto refuses it): refused with the range
// before the socket is opened.
TEST(NetTools, AWakeRunToPortZeroIsRefusedWithTheRangeBeforeSending) {
  WakeOnLanSender sender;
  std::vector<std::pair<std::string, WakeSendResult>> sent;
  const NetToolOutput out = RunWakeOnLan({"00-11-22-33-44-55"}, "127.0.0.1", 0, 2, sender, &sent);
  EXPECT_EQ(out.report, std::vector<std::string>{"Enter a value between 1 and 65535"});
  EXPECT_TRUE(out.log.empty());
  EXPECT_EQ(out.errors, 1);
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(sender.IsOpen());
}

TEST(NetTools, MessagesGoThroughTheMessengerWithTheSender) {
  RecordingMessenger messenger;
  const NetToolOutput out = SendNetMessages({"pc-1", "unreachable"}, "admin", "reboot at 5", messenger);
  ASSERT_EQ(messenger.sent.size(), 2u);
  EXPECT_EQ(messenger.sent[0].second, "admin: reboot at 5");
  EXPECT_EQ(out.log[1], "Message sent to 'pc-1'");
  EXPECT_EQ(out.log[2].rfind("Could not send message to 'unreachable'\r\nError: ", 0), 0u) << out.log[2];
  EXPECT_EQ(out.errors, 1);
  // Without a sender the text goes alone; the default messenger's failure
  // is the log line.
  RecordingMessenger plain;
  SendNetMessages({"pc-1"}, "", "hello", plain);
  EXPECT_EQ(plain.sent[0].second, "hello");
  const NetToolOutput none = SendNetMessages({"pc-1"}, "", "hello", DefaultUserMessenger());
  EXPECT_NE(none.log[1].find("no messenger on this platform"), std::string::npos) << none.log[1];
}

TEST(NetTools, ShutdownJobCarriesTheTrackerCall) {
  EXPECT_EQ(ShutdownFlags(false, false), 1);
  EXPECT_EQ(ShutdownFlags(true, false), 2);
  EXPECT_EQ(ShutdownFlags(true, true), 6);
  const auto job = MakeShutdownJob({"pc-1"}, {45, "Maintenance", true, false, true});
  EXPECT_EQ(job->UseDeviceSecurity, 1);
  EXPECT_EQ(job->Operation, static_cast<int32_t>(job->MethodArguments.size()));
  ASSERT_EQ(job->MethodArguments.size(), 12u);
  EXPECT_EQ(job->MethodArguments[5].int32Value, 45);
  EXPECT_EQ(job->MethodArguments[11].int32Value, 5);
  const auto abort = MakeAbortShutdownJob({"pc-1"}, false);
  EXPECT_EQ(abort->UseDeviceSecurity, 0);
  EXPECT_EQ(abort->MethodArguments.size(), 6u);
}

TEST(NetTools, ShutdownLogFromTargetStates) {
  BatchQuery job;
  job.Targets = {"pc-1", "pc-2", "pc-3"};
  job.TargetStates = {kJobFinished, kJobFinished, -10};
  job.ResultTexts = {std::string("Success"), std::string("Access denied (#2)"), std::string("Access denied")};
  const NetToolOutput out = ShutdownJobLog(job, false);
  EXPECT_EQ(out.log[0], "Shutdown command sent to 'pc-1'");
  EXPECT_EQ(out.log[1], "Could not send shutdown command to 'pc-2'\r\nError: Access denied (#2)");
  EXPECT_EQ(out.log[2], "Could not send shutdown command to 'pc-3'\r\nError: Access denied");
  EXPECT_EQ(out.errors, 2);
  EXPECT_EQ(ShutdownJobLog(job, true).log[0], "Abort command sent to 'pc-1'");
  EXPECT_TRUE(ShutdownJobLog(job, true).report.empty());
}

TEST_F(NetToolsTest, ShutdownTargetsAndQuestion) {
  const std::vector<std::string> targets = NetToolTargets(&model, "pc-*", "ws");
  // Wildcards take offline devices too; the question lists them.
  EXPECT_EQ(targets, (std::vector<std::string>{"pc-with-mac", "pc-without"}));
  EXPECT_EQ(ShutdownQuestion(targets), "Shut down 2 devices?\r\n\r\npc-with-mac\r\npc-without");
}

}  // namespace
}  // namespace qv
