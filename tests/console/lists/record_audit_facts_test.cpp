#include "console/lists/record_audit_facts.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "common/presentation/audit_source.h"
#include "common/records/audit_information.h"
#include "console/lists/model_list_settings.h"
#include "console/lists/v_list_view_handler.h"
#include "tests/console/lists/list_fixture.h"

namespace qv {
namespace {

std::unique_ptr<Audit_Information> SampleAudit() {
  auto audit = std::make_unique<Audit_Information>();
  audit->head.partitions = 3;
  audit->head.logicalProcessors = 8;
  audit->head.sockets = 1;
  audit->head.cores = 4;
  audit->head.installableMemoryMB = 16384;
  audit->head.installDate = 20240131;
  audit->head.ipv4 = 0x0A010203;
  audit->head.clockMHz = 2600;
  audit->head.diskSizeMB = 953869;
  audit->texts = {std::string("Xeon E5"), std::string("GenuineIntel"), std::string("IT"), std::string("SN-1"),
                  std::string("R740"), std::string("Dell")};
  auto common = std::make_unique<PK_WMI_Common>();
  common->firewallProduct = NewAuditText("Windows Firewall");
  audit->AdoptCommon(std::move(common));
  return audit;
}

// Audits by locator, counting reads.
class MapAuditSource : public AuditSource {
 public:
  std::shared_ptr<const Audit_Information> LoadAuditInformation(uint32_t low, uint32_t high,
                                                                 uint32_t recordSize) override {
    ++reads;
    lastSize = recordSize;
    const auto found = audits.find((uint64_t{high} << 32) | low);
    return found == audits.end() ? nullptr : found->second;
  }
  std::map<uint64_t, std::shared_ptr<const Audit_Information>> audits;
  int reads = 0;
  uint32_t lastSize = 0;
};

TEST(RecordAuditFacts, HeadTextsAndSecurityTexts) {
  const RecordAuditFacts facts = RecordAuditFactsOf(*SampleAudit());
  EXPECT_EQ(facts.partitions, 3);
  EXPECT_EQ(facts.logicalProcessors, 8);
  EXPECT_TRUE(facts.multicore);
  EXPECT_EQ(facts.installableMemoryMb, 16384);
  EXPECT_EQ(facts.installDate, 20240131);
  EXPECT_EQ(facts.clockMHz, 2600);
  EXPECT_EQ(facts.diskSizeMB, 953869u);
  EXPECT_EQ(facts.processorName, "Xeon E5");
  EXPECT_EQ(facts.processorText, "GenuineIntel");
  EXPECT_EQ(facts.identifier, "SN-1");
  EXPECT_EQ(facts.model, "R740");
  EXPECT_EQ(facts.vendor, "Dell");
  EXPECT_EQ(facts.securityTexts[0], "");
  EXPECT_EQ(facts.securityTexts[2], "Windows Firewall");
}

TEST(RecordAuditFacts, ColumnsReadThroughAnAuditSource) {
  test::FakeListSettings fake;
  DynamicData* pc = fake.AddNode(1, 7, "pc", -1);
  MapAuditSource source;
  ModelListSettings settings(&fake.model);
  settings.auditSource = &source;
  VListViewHandler handler(nullptr, &settings);
  EXPECT_EQ(handler.RecordCellText(test::RecordRow(pc), 33), "");
  EXPECT_EQ(source.reads, 0);  // no locator, no read
  pc->auditLocator = 0x1234'0000'0040ull;
  pc->auditLength = 900;
  source.audits[pc->auditLocator] = SampleAudit();
  EXPECT_EQ(handler.RecordCellText(test::RecordRow(pc), 33), "SN-1");
  EXPECT_EQ(source.lastSize, 900u);
  EXPECT_EQ(handler.RecordCellText(test::RecordRow(pc), 41), "8 (Multicore)");
  EXPECT_EQ(handler.RecordCellText(test::RecordRow(pc), 56), "Windows Firewall");
  EXPECT_EQ(handler.RecordCellText(test::RecordRow(pc), 32), "20240131");
}

TEST(RecordAuditFacts, TheMulticoreColumnMarksTheCachedAudit) {
  test::FakeListSettings fake;
  DynamicData* pc = fake.AddNode(1, 7, "pc", -1);
  MapAuditSource source;
  ModelListSettings settings(&fake.model);
  settings.auditSource = &source;
  VListViewHandler handler(nullptr, &settings);
  pc->auditLocator = 0x40;
  std::shared_ptr<const Audit_Information> audit = SampleAudit();
  source.audits[pc->auditLocator] = audit;
  handler.RecordCellText(test::RecordRow(pc), 41);
  EXPECT_EQ(audit->Common()->presence & (1u << 14), 0u);  // the record's multicore option is off
  pc->basic.hardwareBits |= 1u << 14;
  handler.RecordCellText(test::RecordRow(pc), 41);
  EXPECT_NE(audit->Common()->presence & (1u << 14), 0u);
}

}  // namespace
}  // namespace qv
