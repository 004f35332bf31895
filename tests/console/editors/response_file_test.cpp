#include "console/editors/response_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/records/engine_data_store.h"
#include "console/editors/key_value_file.h"
#include "tests/console/editors/editor_fixture.h"
#include "tests/console/editors/import_files.h"

namespace qv {
namespace {

class ResponseFileTest : public ::testing::Test {
 protected:
  ResponseFileTest() { data.model.store.highestResponseId = 3; }

  ResponseObject* Mail() {
    ResponseObject* mail = data.AddResponse(3, "Page the admins");
    ResponseImage& image = mail->Image();
    image.kind = kResponseKindMail;
    image.revision = 4;
    image.severity = 40;
    image.occurrence = 2;
    image.duration = 15;
    image.options = kResponseTriggerSeverity;
    image.created = TimeTag::FromRaw(0x9000ABCDu);
    image.mailPort = 25;
    image.loginId = 12;
    image.maxParameterLength = 80;
    mail->SetTargets("a@b.c,ops@example.org");
    return mail;
  }
  std::string Bytes(const ResponseObject& response) {
    std::vector<std::string> lines;
    EXPECT_EQ(WriteResponseFile(lines, response), 1);
    const std::string path = (data.folder.Path() / "r.yrf").string();
    EXPECT_TRUE(SaveKeyValueLines(path, lines));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string Write(const std::string& bytes) {
    const std::string path = (data.folder.Path() / "in.yrf").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  test::EditorModel data;
  test::FakeEditorHost host{data};
};

TEST_F(ResponseFileTest, AMailResponseWithTheDefaultServerWritesNoServerKeys) {
  ResponseObject* mail = Mail();
  mail->Image().options |= kResponseDeleted;  // the option word is written whole, signed
  EXPECT_EQ(Bytes(*mail),
            "Quorvantis Response File\r\nYRF Revision=1\r\nYRF Revision Min=1\r\nType=1\r\nVersion=4\r\n"
            "Threshold=40\r\nOccur=2\r\nTime=15\r\nOptions=-2147483392\r\nCreation=-1879004211\r\n"
            "Name=Page the admins\r\nValue=25\r\nTargets=a@b.c,ops@example.org\r\n");
}

TEST_F(ResponseFileTest, OnlyMailAndProgramResponsesCarryTargetsAndTheLengthLimitStaysBehind) {
  ResponseObject* program = data.AddResponse(4, "Restart");
  program->Image().kind = kResponseKindProcess;
  program->Image().maxParameterLength = 40;
  program->SetProcess("/usr/bin/restart", "/tmp", "%device now");
  std::vector<std::string> lines;
  WriteResponseFile(lines, *program);
  EXPECT_EQ(KeyValueFile(lines).Value("Targets"), "/usr/bin/restart,/tmp,\"%device now\"");
  ASSERT_EQ(ReadResponseFile(host, KeyValueFile(lines)).result, kResponseFileAdded);
  EXPECT_EQ(data.model.FirstResponse()->Targets(), program->Targets());
  EXPECT_EQ(data.model.FirstResponse()->Image().maxParameterLength, 0);

  for (const std::uint8_t kind : {kResponseKindLog, kResponseKindShutdown}) {
    ResponseObject* other = data.AddResponse(static_cast<std::int16_t>(10 + kind), "Other");
    other->Image().kind = kind;
    other->SetTargets("leftover");
    lines.clear();
    WriteResponseFile(lines, *other);
    EXPECT_EQ(KeyValueFile(lines).Value("Targets"), "") << int{kind};
    const KeyValueFile forged(std::vector<std::string>{"Quorvantis Response File", "YRF Revision Min=1",
                                                       "Type=" + std::to_string(kind), "Targets=x"});
    ASSERT_EQ(ReadResponseFile(host, forged).result, kResponseFileAdded);
    EXPECT_EQ(data.model.FirstResponse()->Targets(), "");
  }
}

TEST_F(ResponseFileTest, ExportThenImportAddsACopyUnderAFreeNameWithoutTargetsLoginOrDeletedBit) {
  ResponseObject* mail = Mail();
  mail->Image().options |= kResponseDeleted;
  std::vector<std::string> lines;
  WriteResponseFile(lines, *mail);
  mail->Image().options &= ~kResponseDeleted;
  const ResponseFileRead read = ReadResponseFile(host, KeyValueFile(lines));
  ASSERT_EQ(read.result, kResponseFileAdded);
  EXPECT_EQ(read.id, 4);
  EXPECT_EQ(read.name, "Page the admins (2)");
  EXPECT_EQ(read.message, "A response with the same name already exists. The new name has been appended with (2)");
  const ResponseObject& copy = *data.model.FirstResponse();
  EXPECT_EQ(copy.Id(), 4);
  EXPECT_EQ(copy.Image().revision, 5);
  EXPECT_EQ(copy.Image().created, mail->Image().created);
  EXPECT_EQ(copy.Image().modified.Raw(), TimeTag::Pack(host.Now()));
  EXPECT_EQ(copy.Image().options, kResponseTriggerSeverity);  // visible: the deleted bit is not carried
  EXPECT_EQ(copy.Image().loginId, 0u);
  EXPECT_EQ(copy.Targets(), "a@b.c,ops@example.org");
  EXPECT_EQ(data.CommittedKinds(), std::vector<std::string>{"Response"});
  EXPECT_EQ(ReadResponseFile(host, KeyValueFile(lines)).name, "Page the admins (3)");
  EXPECT_EQ(data.model.store.highestResponseId, 5);
}

TEST_F(ResponseFileTest, ANameCutToItsFieldStaysUniqueOnEveryImport) {
  ResponseObject* mail = Mail();
  mail->SetName("Page the admins of the third floor");  // kept cut to 31 bytes
  std::vector<std::string> lines;
  WriteResponseFile(lines, *mail);
  const std::string first = mail->GetName();
  ASSERT_EQ(first.size(), kResponseNameMaxLength);
  EXPECT_EQ(ReadResponseFile(host, KeyValueFile(lines)).name, "Page the admins of the thir (2)");
  EXPECT_EQ(ReadResponseFile(host, KeyValueFile(lines)).name, "Page the admins of the thir (3)");
  int named = 0;
  for (const ResponseObject* r = data.model.FirstResponse(); r != nullptr; r = r->Next()) {
    named += r->GetName() == first ? 1 : 0;
  }
  EXPECT_EQ(named, 1);
}

TEST_F(ResponseFileTest, TitleAndMinimumRevisionDecideBeforeAnyIdIsUsed) {
  struct Case {
    std::string text;
    int result;
  };
  const std::vector<Case> cases = {
      {"quorvantis response file\r\nYRF Revision Min=1\r\nType=1\r\n", kResponseFileNotResponseFile},
      {"Quorvantis Response File\r\nYRF Revision=1\r\nType=1\r\n", kResponseFileNotResponseFile},
      {"Quorvantis Monitor File\r\nYMF Revision Min=1\r\n", kResponseFileNotResponseFile},
      {"Quorvantis Response File\r\nYRF Revision Min=1 \r\n", kResponseFileTooNew},
      {"Quorvantis Response File\r\nYRF Revision Min=1.5\r\n", kResponseFileTooNew},
      {"Quorvantis Response File\r\nYRF Revision Min=10\r\n", kResponseFileTooNew},
      {"Quorvantis Response File\r\nyrf revision min=0\ntype=3\nNAME=Lower\n", kResponseFileAdded},
      {"Quorvantis Response File\rYRF Revision Min=05\rType=3\rName=Old\r", kResponseFileAdded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadResponseFile(host, Write(c.text)).result, c.result);
  }
  ASSERT_EQ(host.messages.shown.size(), 6u);
  EXPECT_EQ(host.messages.shown[0].text, "Error: Not a valid response file");
  EXPECT_EQ(host.messages.shown[3].text, "This version of Quorvantis cannot parse the Response File. Please upgrade");
  EXPECT_EQ(data.model.store.highestResponseId, 5);
  EXPECT_EQ(data.model.FindResponseByName("Lower", false)->Kind(), kResponseKindProcess);
  EXPECT_EQ(ReadResponseFile(host, (data.folder.Path() / "none.yrf").string()).result, kResponseFileMissing);
}

TEST_F(ResponseFileTest, AWindows1252FileNamesItsResponseInUtf8) {
  ASSERT_EQ(ReadResponseFile(host, Write("Quorvantis Response File\r\nYRF Revision Min=1\r\nType=1\r\n"
                                         "Name=R\xE9sum\xE9 mail\r\nTargets=a@b.c\r\n"))
                .result,
            kResponseFileAdded);
  EXPECT_EQ(data.model.FirstResponse()->GetName(), "R\xC3\xA9sum\xC3\xA9 mail");
}

TEST_F(ResponseFileTest, DeniedChangesAndAFullIdRangeAddNothing) {
  const std::string path = Write("Quorvantis Response File\r\nYRF Revision Min=1\r\nType=1\r\nName=X\r\n");
  host.changeDenied = true;
  EXPECT_EQ(ReadResponseFile(host, path).result, kResponseFileDenied);
  host.changeDenied = false;
  data.model.store.highestResponseId = 0x7FFF;
  EXPECT_EQ(ReadResponseFile(host, path).result, kResponseFileNoMoreIds);
  EXPECT_EQ(data.model.FirstResponse(), nullptr);
  EXPECT_EQ(data.model.store.highestResponseId, 0x7FFF);
}

// A response file is read the same way as a monitor file: only a regular
// file of at most 64 KiB; an unknown "Type" is refused before it takes an
// id; numbers outside their field are clamped and named.
TEST_F(ResponseFileTest, WhatCannotBeKeptIsRefusedAndWhatIsOutOfRangeIsClamped) {
  const std::string valid = "Quorvantis Response File\r\nYRF Revision Min=1\r\nType=3\r\nName=Run\r\n";
  for (const test::UnreadableImport& file : test::UnreadableImports(data.folder.Path(), valid, "yrf")) {
    SCOPED_TRACE(file.what);
    host.messages.shown.clear();
    const ResponseFileRead read =
        test::ReadWithinTenSeconds(file.path, [&] { return ReadResponseFile(host, file.path); });
    EXPECT_EQ(read.result, kResponseFileUnreadable);
    ASSERT_EQ(host.messages.shown.size(), 1u);
    EXPECT_EQ(host.messages.shown[0].text.rfind("The file cannot be imported: ", 0), 0u) << host.messages.shown[0].text;
    EXPECT_NE(host.messages.shown[0].text.find(file.reason), std::string::npos) << host.messages.shown[0].text;
  }
  for (const char* type : {"5", "257", "0"}) {
    SCOPED_TRACE(type);
    host.messages.shown.clear();
    const ResponseFileRead read = ReadResponseFile(
        host, Write("Quorvantis Response File\r\nYRF Revision Min=1\r\nType=" + std::string(type) + "\r\n"));
    EXPECT_EQ(read.result, kResponseFileUnknownKind);
    ASSERT_EQ(host.messages.shown.size(), 1u);
    EXPECT_EQ(host.messages.shown[0].text, "The response type " + std::string(type) +
                                                " is unknown to this version of Quorvantis. The response was not imported.");
  }
  EXPECT_EQ(data.model.store.highestResponseId, 3);
  EXPECT_TRUE(data.CommittedKinds().empty());

  host.messages.shown.clear();
  const ResponseFileRead read = ReadResponseFile(
      host, Write("Quorvantis Response File\r\nYRF Revision Min=1\r\nType=1\r\nName=Loud\r\nThreshold=65535\r\n"
                  "Occur=-5\r\nTime=1000\r\nValue=70000\r\nOptions=-2147483392\r\nTargets=a@b.c\r\n"));
  ASSERT_EQ(read.result, kResponseFileAdded);
  EXPECT_EQ(read.id, 4);
  const ResponseImage& stored = data.model.FirstResponse()->Image();
  EXPECT_EQ(stored.severity, 99);
  EXPECT_EQ(stored.occurrence, 0);
  EXPECT_EQ(stored.duration, 999);
  EXPECT_EQ(stored.mailPort, 65535u);
  EXPECT_EQ(stored.options, 256u);  // signed as written, the deleted bit dropped
  std::vector<std::string> keys;
  for (const ClampedValue& value : read.clamped) keys.push_back(value.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"Threshold", "Occur", "Time", "Value"}));
  ASSERT_EQ(host.messages.shown.size(), 1u);
  EXPECT_EQ(host.messages.shown[0].text,
            "Values of the file that a response cannot hold were changed:\nThreshold: 65535 lies outside 0 to 99; 99 "
            "was used\nOccur: -5 lies outside 0 to 99; 0 was used\nTime: 1000 lies outside 0 to 999; 999 was "
            "used\nValue: 70000 lies outside 0 to 65535; 65535 was used");
  EXPECT_EQ(host.messages.shown[0].icon, MessageIcon::kWarning);
}

}  // namespace
}  // namespace qv
