// The program of a program response: what it would run for outside texts
// that try to add arguments, quotes, placeholders inside values, refused
// programs and folders, the length limit; and a real start of a test program
// that records its arguments, folder, environment and descriptors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "common/base/comma_text.h"
#include "engine/events/response_program.h"
#include "platform/program_spawn.h"
#include "tests/engine/events/response_recorder.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using Args = std::vector<std::string>;

class ResponseProgramTest : public ::testing::Test {
 protected:
  test::TempHome home_;
  std::string folder_ = home_.Path().string();
  std::string program_ = test::ResponseRecorderPath();

  ResponsePlaceholders Values(const std::string& device = "pc1") const {
    ResponsePlaceholders v;
    v.device = device;
    v.description = "Front desk";
    v.monitor = "Web port";
    v.severity = "70";
    v.date = "2026-12-15";
    v.time = "01:02";
    return v;
  }
  std::string Targets(const std::string& program, const std::string& folder, const std::string& parameters) const {
    return ComposeCommaText({program, folder, parameters});
  }
};

TEST_F(ResponseProgramTest, OutsideTextsStayInsideTheirArgument) {
  struct Case {
    const char* what;
    std::string device;
    std::string description;
    std::string parameters;
    int limit;
    Args expected;
  };
  const std::vector<Case> cases = {
      {"device and severity", "pc1", "Front desk", "%device %severity", 0, {"pc1", "70"}},
      {"a name that reads as a command", "; rm -rf x", "d", "%device %severity", 0, {"; rm -rf x", "70"}},
      {"a value with blanks stays one argument", "pc1", "Front desk", "--who=%des", 0, {"--who=Front desk"}},
      {"quotes group, a doubled quote is a quote", "pc1", "d", "\"a b\" \"say \"\"hi\"\"\" x\"\"y", 0,
       {"a b", "say \"hi\"", "x\"y"}},
      {"quotes in a value are not syntax", "pc1", "Jane \"J\" Doe", "%des", 0, {"Jane \"J\" Doe"}},
      {"%device is not %des followed by ice", "pc1", "XX", "%device/%des", 0, {"pc1/XX"}},
      {"a value is not scanned again", "%des", "XX", "%device", 0, {"%des"}},
      {"control characters of a value are dropped", "pc\n1\t", "a\r\nb", "%device %des", 0, {"pc1", "ab"}},
      {"every placeholder", "pc1", "d", "%name|%severity|%date|%time", 0, {"Web port|70|2026-12-15|01:02"}},
      {"the limit keeps whole arguments that fit", "pc1", "d", "%device %severity", 6, {"pc1", "70"}},
      {"the limit cuts the last argument", "pc1", "d", "%device %severity", 5, {"pc1", "7"}},
      {"the limit drops what does not fit", "pc1", "d", "%device %severity", 4, {"pc1"}},
      {"the limit cuts on a character boundary", "\xC3\xA9\xC3\xA9", "d", "%device", 3, {"\xC3\xA9"}},
      {"no parameters", "pc1", "d", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResponsePlaceholders values = Values(c.device);
    values.description = c.description;
    const ResponseProgram plan = PlanResponseProgram(Targets(program_, folder_, c.parameters), values, c.limit, "/");
    ASSERT_FALSE(plan.Refused()) << plan.refusal;
    EXPECT_EQ(plan.program, program_);
    EXPECT_EQ(plan.folder, folder_);
    EXPECT_EQ(plan.arguments, c.expected);
  }
}

TEST_F(ResponseProgramTest, RefusesWhatCannotBeRunSafely) {
  std::filesystem::create_directory(home_.Path() / "pc1");
  const std::string plainFile = folder_ + "/notes.txt";
  std::ofstream(plainFile) << "not a program";
  std::filesystem::permissions(plainFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Case {
    const char* what;
    std::string targets;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"two items", ComposeCommaText({program_, folder_}), "exactly three items"},
      {"four items", ComposeCommaText({program_, folder_, "a", "b"}), "exactly three items"},
      {"a placeholder in the program", Targets(folder_ + "/%device", folder_, ""), "placeholder"},
      {"a relative program", Targets("response_recorder", folder_, ""), "not an absolute path"},
      {"a missing program", Targets("/nonexistent/program", folder_, ""), "not an executable file"},
      {"a folder as the program", Targets(folder_, folder_, ""), "not an executable file"},
      {"a file that may not be executed", Targets(plainFile, folder_, ""), "not an executable file"},
      {"a relative folder", Targets(program_, "tmp", ""), "not an existing absolute folder"},
      {"a missing folder", Targets(program_, folder_ + "/missing", ""), "not an existing absolute folder"},
      {"a name that would climb out of the folder", Targets(program_, folder_ + "/%device", ""),
       "not an existing absolute folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResponseProgram plan = PlanResponseProgram(c.targets, Values("../pc1"), 0, "/");
    ASSERT_TRUE(plan.Refused());
    EXPECT_NE(plan.refusal.find(c.reason), std::string::npos) << plan.refusal;
  }
  // The same folder item with a plain name finds the folder; an empty item
  // is the data folder.
  EXPECT_EQ(PlanResponseProgram(Targets(program_, folder_ + "/%device", ""), Values("pc1"), 0, "/").folder,
            folder_ + "/pc1");
  EXPECT_EQ(PlanResponseProgram(Targets(program_, "", ""), Values(), 0, folder_).folder, folder_);
}

TEST_F(ResponseProgramTest, StartsWithOnlyItsArgumentsFolderAndEnvironment) {
  const ResponseProgram plan =
      PlanResponseProgram(Targets(program_, folder_, "%device %severity \"two words\""), Values("; rm -rf x"), 0, "/");
  ASSERT_FALSE(plan.Refused()) << plan.refusal;
  const auto pid = StartResponseProgram(plan);
  ASSERT_TRUE(pid) << pid.GetStatus().Text();
  EXPECT_GT(*pid, 0);

  const auto records = test::RecorderRecords(home_.Path());
  ASSERT_EQ(records.size(), 1u);
  const test::RecorderRecord& r = records[0];
  EXPECT_EQ(r.arguments, (Args{"; rm -rf x", "70", "two words"}));
  EXPECT_EQ(std::filesystem::canonical(r.folder), std::filesystem::canonical(folder_));
  EXPECT_EQ(r.environment, (Args{"PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"}));
  EXPECT_EQ(r.descriptors, (Args{"0", "1", "2"}));
  EXPECT_EQ(r.session, "own");
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "x")) << "nothing ran the name as a command";

  // The ended program is collected without blocking.
  int reaped = 0;
  for (int i = 0; i < 500 && reaped == 0; ++i) {
    reaped = ReapFinishedPrograms();
    if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(reaped, 1);
}

TEST_F(ResponseProgramTest, AFailedStartSaysWhy) {
  ResponseProgram plan;
  plan.program = program_;
  plan.folder = folder_ + "/gone";
  const auto pid = StartResponseProgram(plan);
  ASSERT_FALSE(pid);
  EXPECT_NE(pid.GetStatus().Text().find("folder"), std::string::npos) << pid.GetStatus().Text();
  plan.refusal = "refused for a reason";
  EXPECT_NE(StartResponseProgram(plan).GetStatus().Text().find("refused for a reason"), std::string::npos);
}

}  // namespace
}  // namespace qv
