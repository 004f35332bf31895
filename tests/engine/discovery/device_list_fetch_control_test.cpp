// Lists and the hosts file as sources of the scanning queue: hosts lines of
// every shape, the 255-file cap, renegade domains, matching by address and
// the network list that retypes a hosts node.
#include "engine/discovery/device_list_fetch_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "engine/worker/network_devices2.h"
#include "tests/support/foreign_link.h"
#include "tests/support/named_pipe.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

class DeviceListFetchTest : public ::testing::Test {
 protected:
  void SetUp() override { model_.SetDefaults(); }

  std::string Folder() const { return home_.Path().string(); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<NetworkDevices2*> Nodes() {
    std::vector<NetworkDevices2*> nodes;
    for (NetworkDevices2* n = queue_.get(); n != nullptr; n = n->next.get()) nodes.push_back(n);
    return nodes;
  }

  test::TempHome home_;
  EngineData model_;
  ScanQueue queue_;
};

TEST_F(DeviceListFetchTest, HostsLinesOfEveryShape) {
  const std::string path = Write("hosts",
                                 "# a comment line\n"
                                 "127.0.1.1 Alpha   # trailing comment\n"
                                 "127.0.1.2\tbeta\talias2 alias3\n"
                                 "nohostonthisline\n"
                                 "127.0.1.3 gamma = ignored part\n"
                                 "127.0.1.9 ALPHA\n"
                                 "::1 delta\n"
                                 "   \n"
                                 "  127.0.1.4   epsilon  \r\n");
  DeviceListFetchControl control(model_, "");
  EXPECT_EQ(control.GetHOSTS(queue_, path), 5);
  const struct {
    const char* name;
    uint32_t address;
  } expected[] = {{"epsilon", 0x7F000104}, {"delta", 0}, {"gamma", 0x7F000103}, {"beta", 0x7F000102},
                  {"alpha", 0x7F000101}};
  const auto nodes = Nodes();
  ASSERT_EQ(nodes.size(), 5u);
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i]->deviceName, expected[i].name);
    EXPECT_EQ(nodes[i]->IPv4(), expected[i].address) << expected[i].name;
    EXPECT_EQ(nodes[i]->deviceType, 10);
    EXPECT_EQ(nodes[i]->DomainId(), kDefaultDeviceDomainId);
    EXPECT_EQ(nodes[i]->State(), kNodeQueued);
    EXPECT_EQ(nodes[i]->delayed, 1);
    EXPECT_TRUE(nodes[i]->HasFlag(kNodeFromList));
  }
  EXPECT_EQ(control.GetHOSTS(queue_, path), 0);  // every host is queued already
  EXPECT_EQ(control.GetHOSTS(queue_, Folder() + "/missing"), -1);
}

TEST_F(DeviceListFetchTest, AHostsFileThatIsNoRegularFileIsRefusedAtOnce) {
  test::NamedPipe pipe(Folder() + "/hosts-pipe");
  DeviceListFetchControl control(model_, "");
  EXPECT_EQ(control.GetHOSTS(queue_, pipe.Path().string()), -1);
  EXPECT_FALSE(pipe.Released()) << "the read waited for a writer";
  EXPECT_EQ(control.GetHOSTS(queue_, Folder()), -1);  // a folder
  EXPECT_EQ(queue_, nullptr);
  // A last line without its line end still counts.
  EXPECT_EQ(control.GetHOSTS(queue_, Write("hosts", "127.0.1.1 one\n127.0.1.2 two")), 2);
}

// A hosts file named below the data folder is reached from it part by part
// and read once, from a handle. A link of another account at its name, on
// its way, or behind root's own link, and a named pipe, are refused and
// told with the name: no line of a file only root may read becomes a
// device. Root's own link is followed, its target reached the same way.
TEST_F(DeviceListFetchTest, AHostsFileBelowTheDataFolderFollowsOnlyTrustedLinksAndSaysWhatItRefused) {
  namespace fs = std::filesystem;
  test::TempFolder outside;
  const fs::path secret = outside.Path() / "secret-hosts";
  std::ofstream(secret) << "10.9.9.9 secrethost\n";
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(Folder() + "/real");
  Write("real/hosts", "127.0.1.7 ownhost\n");
  std::vector<std::string> told;
  DeviceListFetchControl control(model_, "");
  control.SetFileRefusal([&](const std::string& path, const std::string& why) { told.push_back(path + ": " + why); });
  // Root's (here: this account's) own link is followed to its target below
  // the data folder.
  fs::create_symlink("real/hosts", Folder() + "/trusted");
  EXPECT_EQ(control.GetHOSTS(queue_, Folder() + "/trusted"), 1);
  ASSERT_EQ(Nodes().size(), 1u);
  EXPECT_EQ(Nodes()[0]->deviceName, "ownhost");
  {
    test::NamedPipe pipe(Folder() + "/pipe-hosts");
    EXPECT_EQ(control.GetHOSTS(queue_, pipe.Path().string()), -1);
    EXPECT_FALSE(pipe.Released()) << "the read waited for a writer";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(pipe.Path().string() + ": "), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("named pipe"), std::string::npos) << told[0];
  }
  if (!test::CanPlantForeignLinks()) GTEST_SKIP() << "a link of another account needs root";
  told.clear();
  ASSERT_TRUE(test::PlantForeignLink(secret, Folder() + "/hosts"));
  ASSERT_TRUE(test::PlantForeignLink(outside.Path(), Folder() + "/sub"));
  ASSERT_TRUE(test::PlantForeignLink(secret, Folder() + "/real/chained"));
  fs::create_symlink("real/chained", Folder() + "/behind-trusted");
  const std::vector<std::string> refused{Folder() + "/hosts", Folder() + "/sub/secret-hosts",
                                         Folder() + "/behind-trusted"};
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    EXPECT_EQ(control.GetHOSTS(queue_, path), -1);
  }
  ASSERT_EQ(told.size(), refused.size());
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].rfind(refused[i] + ": ", 0), 0u) << told[i];
    EXPECT_NE(told[i].find("owned by uid 65534"), std::string::npos) << told[i];
  }
  EXPECT_EQ(Nodes().size(), 1u) << "no line of the root-only file became a device";
}

TEST_F(DeviceListFetchTest, HostsFileComesFromTheEnvironment) {
  const std::string path = Write("hosts2", "127.0.1.5 zeta\n");
  ::setenv("QUORVANTIS_HOSTS_FILE", path.c_str(), 1);
  EXPECT_EQ(HostsFilePath(), path);
  DeviceListFetchControl control(model_, "");
  EXPECT_EQ(control.GetHOSTS(queue_), 1);
  ::unsetenv("QUORVANTIS_HOSTS_FILE");
  EXPECT_EQ(HostsFilePath(), "/etc/hosts");
}

TEST_F(DeviceListFetchTest, AtMost255ListsAreRead) {
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "qv2_pc_l%03d.txt", i);
    Write(name, "[Quorvantis device List 2]\nhost" + std::to_string(i) + "\n");
  }
  Write("notalist.txt", "[Quorvantis device List 2]\nignored\n");
  DeviceListFetchControl control(model_, "");
  EXPECT_EQ(control.GetComputerListText(kListKindComputer, queue_, Folder()), 255);
  int renegades = 0, devices = 0;
  for (NetworkDevices2* node : Nodes()) {
    if (node->deviceType == kNodeTypeRenegade) {
      ++renegades;
      EXPECT_EQ(node->State(), kNodeNeedsRenegadeDomain);
    } else {
      ++devices;
      EXPECT_EQ(node->deviceType, 1);
    }
  }
  EXPECT_EQ(renegades, 255);
  EXPECT_EQ(devices, 255);
  EXPECT_EQ(control.GetComputerListText(7, queue_, Folder()), -1);
}

TEST_F(DeviceListFetchTest, KnownDomainsAddressMatchesAndRetypedHostsNodes) {
  DomainWorkGroup* corp = model_.AppendDomain(std::make_unique<DomainWorkGroup>("{net_office}", 5, nullptr));
  Write("hosts", "127.0.1.7 printer7\n127.0.1.8 other8\n");
  Write("qv2_net_office.txt",
        "[Quorvantis device List 2] = office\n%DELAY: 30\nprinter7 = by name\n127.0.1.8 = by address\n?newbox\n");
  Write("Mixed_QV.XML", "not xml at all");
  DeviceListFetchControl control(model_, "");
  ASSERT_EQ(control.GetHOSTS(queue_, Folder() + "/hosts"), 2);
  EXPECT_EQ(control.GetComputerListText(kListKindNetwork, queue_, Folder()), 1);  // only newbox is new
  EXPECT_EQ(corp->scanInterval, 30);
  NetworkDevices2* printer = queue_->FindByName("printer7");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->deviceType, 1);
  EXPECT_EQ(printer->DomainId(), 5);
  EXPECT_EQ(printer->DomainName(), "{net_office}");
  NetworkDevices2* byAddress = queue_->FindByAddress(0x7F000108);
  ASSERT_NE(byAddress, nullptr);
  EXPECT_EQ(byAddress->deviceName, "other8");
  NetworkDevices2* added = queue_->FindByName("newbox");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->delayed, 1);
  EXPECT_EQ(added->deviceType, 10);
  EXPECT_EQ(added->DomainId(), 5);
  EXPECT_EQ(Nodes().size(), 3u);  // a known domain makes no renegade node
  // The XML pattern is matched whatever its case; the damaged file counts nothing.
  EXPECT_EQ(control.GetComputerListText(kListKindXml, queue_, Folder()), 0);
}

// A name with a NUL byte would be stored cut at the NUL and never match the
// list again: it is refused and told, with the NUL shown, not written raw.
TEST_F(DeviceListFetchTest, ANameWithANulByteIsRefusedAndTold) {
  Write("qv2_pc_lab.txt", std::string("[Quorvantis device List 2]\r\nnul\0name\r\ngood\r\n", 44));
  Write("hosts", std::string("127.0.1.5 nul\0host\n127.0.1.6 fine\n", 34));
  std::vector<std::string> told;
  DeviceListFetchControl control(model_, "");
  control.SetRefusalLog([&told](const std::string& text) { told.push_back(text); });
  EXPECT_EQ(control.GetComputerListText(kListKindComputer, queue_, Folder()), 1);
  EXPECT_EQ(control.GetHOSTS(queue_, Folder() + "/hosts"), 1);
  std::vector<std::string> names;
  for (NetworkDevices2* node : Nodes()) {
    if (node->deviceType != kNodeTypeRenegade) names.push_back(node->deviceName);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"fine", "good"}));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_NE(told[0].find("qv2_pc_lab.txt"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("nul\\0name"), std::string::npos) << told[0];
  EXPECT_NE(told[1].find("nul\\0host"), std::string::npos) << told[1];
  for (const std::string& line : told) EXPECT_EQ(line.find('\0'), std::string::npos);
}

// A link at a list's name (to a file only its owner may read) and a pipe
// at one are refused by the list's reader, each told once, and nothing of
// them reaches the queue; the read does not wait for the pipe's writer.
TEST_F(DeviceListFetchTest, ALinkOrAPipeAtAListsNameIsRefusedAndTold) {
  test::TempFolder outside;
  const std::filesystem::path secret = outside.Path() / "secret";
  std::ofstream(secret, std::ios::binary) << "[Quorvantis device List 2]\r\nsecret-host\r\n";
  std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_symlink(secret, Folder() + "/qv2_pc_linked.txt");
  std::filesystem::create_symlink(secret, Folder() + "/linked_QV.xml");
  test::NamedPipe pipe(Folder() + "/qv2_net_pipe.txt");
  Write("qv2_pc_plain.txt", "[Quorvantis device List 2]\r\ngood\r\n");
  std::vector<std::string> told;
  DeviceListFetchControl control(model_, "");
  control.SetRefusalLog([&told](const std::string& text) { told.push_back(text); });
  EXPECT_EQ(control.GetComputerListText(kListKindComputer, queue_, Folder()), 1);
  EXPECT_EQ(control.GetComputerListText(kListKindXml, queue_, Folder()), 0);
  EXPECT_EQ(control.GetComputerListText(kListKindNetwork, queue_, Folder()), 0);
  EXPECT_FALSE(pipe.Released()) << "the list's reader waited for a writer of the pipe";
  std::vector<std::string> names;
  for (NetworkDevices2* node : Nodes()) names.push_back(node->deviceName + "|" + node->DomainName());
  EXPECT_EQ(names, (std::vector<std::string>{"good|{pc_plain}", "|{pc_plain}"}));
  ASSERT_EQ(told.size(), 3u);
  const char* expected[] = {"qv2_pc_linked.txt", "linked_QV.xml", "qv2_net_pipe.txt"};
  for (size_t i = 0; i < told.size(); ++i) EXPECT_NE(told[i].find(expected[i]), std::string::npos) << told[i];
  EXPECT_NE(told[0].find("symbolic link"), std::string::npos) << told[0];
  EXPECT_NE(told[2].find("named pipe"), std::string::npos) << told[2];
}

// A name longer than a stored record's name (127 bytes) would be stored cut
// and never match the queue's whole name again: a new device at every
// cycle. It is refused and told, as a NUL name is; 127 bytes are taken.
TEST_F(DeviceListFetchTest, AHostsNameLongerThanAStoredNameIsRefusedAndTold) {
  const std::string longest(127, 'a');
  const std::string tooLong(200, 'b');
  Write("hosts", "127.0.1.5 " + tooLong + "\n127.0.1.6 " + longest + "\n127.0.1.7 " + tooLong + "x\n");
  std::vector<std::string> told;
  DeviceListFetchControl control(model_, "");
  control.SetRefusalLog([&told](const std::string& text) { told.push_back(text); });
  for (int round = 0; round < 2; ++round) EXPECT_EQ(control.GetHOSTS(queue_, Folder() + "/hosts"), round == 0 ? 1 : 0);
  ASSERT_EQ(Nodes().size(), 1u);
  EXPECT_EQ(Nodes()[0]->deviceName, longest);
  ASSERT_EQ(told.size(), 4u);
  EXPECT_NE(told[0].find("longer than 127 bytes"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find(tooLong), std::string::npos) << told[0];
}

// What a list's file holds and the list cannot keep is told once a cycle,
// with its line; a name of 128 bytes or more makes no device (before, a
// nameless node was queued and nothing said).
TEST_F(DeviceListFetchTest, WhatAListCannotKeepIsTold) {
  Write("qv2_pc_lab.txt", "[Quorvantis device List 2]\r\n" + std::string(130, 'n') + "\r\npc2 = " +
                              std::string(170, 'd') + "\r\ngood\r\n");
  std::vector<std::string> told;
  DeviceListFetchControl control(model_, "");
  control.SetRefusalLog([&told](const std::string& text) { told.push_back(text); });
  EXPECT_EQ(control.GetComputerListText(kListKindComputer, queue_, Folder()), 2);
  std::vector<std::string> names;
  for (NetworkDevices2* node : Nodes()) {
    if (node->deviceType != kNodeTypeRenegade) names.push_back(node->deviceName + "|" + node->description);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"good|", "pc2|"}));
  EXPECT_EQ(told, (std::vector<std::string>{
                      "Discovery, qv2_pc_lab.txt, line 2: a device name of 130 bytes, longer than the 127 a device "
                      "list keeps, is left out (the file keeps it)",
                      "Discovery, qv2_pc_lab.txt, line 3: the description of pc2, 170 bytes, longer than the 159 a "
                      "device list keeps, is left out (the file keeps it)"}));
}

// A carriage return ends a hosts line as a line feed does: a name is never
// stored with one, and a file with old Macintosh line ends gives each host.
TEST_F(DeviceListFetchTest, ACarriageReturnEndsAHostsLine) {
  Write("hosts", "127.0.1.5 first\r alias\n127.0.1.6 second\r127.0.1.7 third\r\n127.0.1.8 fourth\r");
  DeviceListFetchControl control(model_, "");
  EXPECT_EQ(control.GetHOSTS(queue_, Folder() + "/hosts"), 4);
  std::vector<std::string> names;
  for (NetworkDevices2* node : Nodes()) names.push_back(node->deviceName);
  EXPECT_EQ(names, (std::vector<std::string>{"fourth", "third", "second", "first"}));
}

}  // namespace
}  // namespace qv
