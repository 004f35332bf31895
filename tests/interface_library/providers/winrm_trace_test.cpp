// The WS-Management trace: every credential of an envelope replaced before
// it is written; trace files written in the trace folder as reached once,
// a link or a pipe at a trace file's name replaced rather than written
// through (no other file truncated, nothing waited on), and a trace folder
// that another account's link stands for refused and said.
#include "interface_library/providers/winrm_trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/unique_fd.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(WinrmTraceTest, EveryCredentialOfAnEnvelopeIsReplaced) {
  struct Case {
    std::string envelope;
    std::string traced;
  };
  const std::vector<Case> cases = {
      {"<s:Envelope><s:Body><p:Create_INPUT><p:Name>QvAgent</p:Name><p:StartPassword>s3cr&amp;t</p:StartPassword>"
       "</p:Create_INPUT></s:Body></s:Envelope>",
       "<s:Envelope><s:Body><p:Create_INPUT><p:Name>QvAgent</p:Name><p:StartPassword>***</p:StartPassword>"
       "</p:Create_INPUT></s:Body></s:Envelope>"},
      // Any case, any element that names a password, a credential or a
      // secret, its text in CDATA or in child elements; attributes too.
      {"<e><p:password><![CDATA[a</b]]></p:password><Credential><u>x</u><k>y</k></Credential>"
       "<a ClientSecret=\"z\" Name=\"n\"/><UserName>svc</UserName></e>",
       "<e><p:password>***</p:password><Credential>***</Credential><a ClientSecret=\"***\" Name=\"n\"/>"
       "<UserName>svc</UserName></e>"},
      {"<s:Envelope><s:Body>plain</s:Body></s:Envelope>", "<s:Envelope><s:Body>plain</s:Body></s:Envelope>"},
      // Not well-formed: written as it is only without a word of a credential.
      {"<s:Envelope><s:Body>cut", "<s:Envelope><s:Body>cut"},
      {"<s:Envelope><p:Password>hunter2</p:Pass",
       "<!-- not well-formed XML of 39 bytes, not traced: it may hold a credential -->"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactedEnvelope(c.envelope), c.traced) << c.envelope;
}

TEST(WinrmTraceTest, ALinkOrAPipeAtATraceNameIsReplacedNeverWrittenThrough) {
  test::TempFolder folder;
  test::TempFolder outside;
  const fs::path target = outside.Path() / "root-only.conf";
  std::ofstream(target) << "root's settings";
  const fs::path linked = folder.Path() / "1-request.xml";
  fs::create_symlink(target, linked);
  ASSERT_EQ(::lchown(linked.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  const fs::path piped = folder.Path() / "1-reply.xml";
  ASSERT_EQ(::mkfifo(piped.c_str(), 0660), 0);
  // A reader holds the pipe, so that a writer would not wait: what it wrote
  // would arrive here.
  UniqueFd reader(::open(piped.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(reader.IsOpen());

  WinrmTrace trace(folder.Path().string());
  trace.Write(1, "request", "<s:Envelope>request</s:Envelope>");
  trace.Write(1, "reply", "<s:Envelope>reply</s:Envelope>");
  EXPECT_EQ(trace.Refusal(), "");
  EXPECT_EQ(test::ReadFile(target), "root's settings");
  char byte = 0;
  EXPECT_LE(::read(reader.Get(), &byte, 1), 0) << "an envelope went into the pipe";
  EXPECT_FALSE(fs::is_symlink(linked));
  EXPECT_EQ(test::ReadFile(linked), "<s:Envelope>request</s:Envelope>");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(piped)));
  EXPECT_EQ(test::ReadFile(piped), "<s:Envelope>reply</s:Envelope>");
}

TEST(WinrmTraceTest, ATraceFolderLinkOfAnotherAccountIsRefusedAndSaid) {
  test::TempHome home;
  test::TempFolder outside;
  const fs::path traces = home.Path() / "traces";
  fs::create_directory_symlink(outside.Path(), traces);
  ASSERT_EQ(::lchown(traces.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  WinrmTrace trace(traces.string());
  trace.Write(1, "request", "<s:Envelope/>");
  trace.Write(2, "request", "<s:Envelope/>");
  EXPECT_TRUE(fs::is_empty(outside.Path()));
  EXPECT_NE(trace.Refusal().find("owned by uid 65534"), std::string::npos) << trace.Refusal();
  EXPECT_NE(trace.Refusal().find(traces.string()), std::string::npos) << trace.Refusal();
}

}  // namespace
}  // namespace qv
