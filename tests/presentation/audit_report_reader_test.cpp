// AuditReportReader over an audit held in memory: the facts the domain
// report takes from a device's newest audit, the operating system named as
// the audit page names it.
#include "common/presentation/audit_report_reader.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/base/os_tools.h"
#include "common/presentation/audit_source.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

class OneAuditSource : public AuditSource {
 public:
  std::shared_ptr<const Audit_Information> LoadAuditInformation(uint32_t, uint32_t, uint32_t) override {
    ++loads;
    return audit;
  }
  std::shared_ptr<Audit_Information> audit = std::make_shared<Audit_Information>();
  int loads = 0;
};

TEST(AuditReportReader, NamesTheAuditsOperatingSystemOnlyWhenItHasAVersionWord) {
  OneAuditSource source;
  AuditReportReader reader(source);
  auto device = test::MakeNode(1, 1, "pc1", 1);

  // No audit locator: no facts, nothing read.
  EXPECT_FALSE(reader.AuditFacts(*device).has_value());
  EXPECT_EQ(source.loads, 0);

  device->auditLocator = 0x100;
  std::optional<ReportAuditFacts> facts = reader.AuditFacts(*device);
  ASSERT_TRUE(facts.has_value());
  EXPECT_FALSE(facts->osName.has_value()) << "an audit without a version word names no system";

  source.audit->head.osVersion = (6u << 12) | (1u << 4) | 1u;  // 6.1, service pack 1
  source.audit->head.productType = 1;
  facts = reader.AuditFacts(*device);
  ASSERT_TRUE(facts.has_value());
  ASSERT_TRUE(facts->osName.has_value());
  EXPECT_EQ(*facts->osName, OsTools::OsName(0x6011, 0, 1, false, false));
  EXPECT_EQ(facts->osName->find("SP1"), std::string::npos) << "without service pack, like the record's name";

  // The device's read-back fails: no facts.
  source.audit.reset();
  EXPECT_FALSE(reader.AuditFacts(*device).has_value());
}

}  // namespace
}  // namespace qv
