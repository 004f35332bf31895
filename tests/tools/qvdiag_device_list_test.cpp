// qvdiag devlist-device and devlist-folder's notes over a folder of list
// files: the device dialog's "Ok" without a window, refusing what the
// list's file cannot keep as typed, and what the files hold that the lists
// cannot take, said with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::LinesOf;
using test::Qvdiag;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(QvdiagDeviceList, TheDeviceDialogRefusesWhatTheListsFileCannotKeepAndTheFolderSaysWhatIsLeftOut) {
  test::TempFolder lists;
  const std::string folder = lists.Path().string();
  std::ofstream(lists.Path() / "qv2_pc_old.txt", std::ios::binary)
      << "[Quorvantis device List] = old\r\npc9 = first\r\n" << std::string(130, 'n') << "\r\n";
  ASSERT_EQ(Qvdiag({"devlist-save", folder, "--name", "Lab", "--domain", "labs", "--type", "1"}).exitCode, 0);

  auto r = Qvdiag({"devlist-folder", folder});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LinesOf(r.out, "note="),
            (std::vector<std::string>{"note=qv2_pc_old.txt, line 3: a device name of 130 bytes, longer than the 127 a "
                                      "device list keeps, is left out (the file keeps it)"}));

  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"qv2_pc_old.txt", "--add", "a=b", "--type", "1"}, 1,
       "refused=The list's file cannot keep this device as typed: a legacy text list reads the text after \"=\" as "
       "the description (an XML list keeps it) field=List_Device\n"},
      {{"qv2_pc_old.txt", "--add", "%pc", "--type", "1"}, 1,
       "refused=The list's file cannot keep this device as typed: a legacy text list reads a line beginning with "
       "\"%25\" as a header (an XML list keeps it) field=List_Device\n"},  // "%" escaped as every value's
      {{"qv2_pc_old.txt", "--edit", "pc9", "--description", "room = 4"}, 1,
       "refused=The list's file cannot keep this device as typed: a legacy text list reads a description only up "
       "to an \"=\" in it (an XML list keeps it) field=List_Description\n"},
      {{"qv2_pc_old.txt", "--add", "pc10"}, 1, "refused=Please select a preferred device type field=ListDefaultType\n"},
      {{"qv2_pc_old.txt", "--add", "pc10", "--description", "rack 2", "--type", "1", "--delayed", "0"}, 0,
       "saved=qv2_pc_old.txt\n"},
      {{"qv2_pc_old.txt", "--edit", "pc9", "--description", "window"}, 0, "saved=qv2_pc_old.txt\n"},
      {{"Lab_QV.xml", "--add", "a=b", "--description", "room = 4", "--type", "1"}, 0, "saved=Lab_QV.xml\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"devlist-device", folder};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = Qvdiag(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << " " << c.args[2] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.args[2];
  }
  const std::string text = ReadAll(lists.Path() / "qv2_pc_old.txt");
  EXPECT_NE(text.find("\r\npc9 = window\r\npc10 = rack 2\r\n" + std::string(130, 'n') + "\r\n"), std::string::npos)
      << text;
  const std::string xml = ReadAll(lists.Path() / "Lab_QV.xml");
  EXPECT_NE(xml.find("<Name>a=b</Name>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Description>room = 4</Description>"), std::string::npos) << xml;
  EXPECT_EQ(Qvdiag({"devlist-device", folder, "qv2_pc_old.txt", "--add", "x", "--edit", "y"}).exitCode, 2);
  EXPECT_EQ(Qvdiag({"devlist-device", folder, "missing.txt", "--add", "pc11"}).exitCode, 1);
}

}  // namespace
}  // namespace qv
