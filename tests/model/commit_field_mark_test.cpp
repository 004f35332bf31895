// Field marks: what a console marks as changed in a payload, how the mark
// is written and read back, and how it names its fields for tools.
#include "common/model/commit_field_mark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/model/commit_payload_decoder.h"
#include "common/model/commit_record.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"

namespace qv {
namespace {

constexpr std::uint16_t kSlaCustomerAt = 44;  // customerNumber in a "DD_SLA" payload
constexpr std::uint16_t kSlaWarrantyAt = 24;
constexpr std::uint16_t kValuesFlagsAt = 4;  // the flag word in a "DD_Values" payload

DynamicData Device() {
  DynamicData node(1);
  node.recordId = 7;
  node.SetCustomerNumber("CUST-1");
  node.SetWarrantyMonths(24);
  node.flags = kDdInheritAudit;
  return node;
}

TEST(FieldMark, AChangedFieldIsTakenWholeAFlagWordBitByBit) {
  const DynamicData read = Device();
  DynamicData edited = read;
  edited.SetCustomerNumber("CUST-9");  // one byte differs
  std::optional<FieldMark> mark = ComputeFieldMark(kCommitNodeSla, NodeSlaPayload(edited), {NodeSlaPayload(read)});
  ASSERT_TRUE(mark);
  EXPECT_EQ(*mark, (FieldMark{{kSlaCustomerAt, 16, 0xFFFFFFFF}}));

  edited = read;
  edited.flags |= kDdLockedToDomain;
  edited.flags &= ~kDdInheritAudit;
  mark = ComputeFieldMark(kCommitNodeValues, NodeValuesPayload(edited), {NodeValuesPayload(read)});
  ASSERT_TRUE(mark);
  EXPECT_EQ(*mark, (FieldMark{{kValuesFlagsAt, 4, kDdLockedToDomain | kDdInheritAudit}}));

  // Nothing changed: an empty mark, not a whole record.
  mark = ComputeFieldMark(kCommitNodeSla, NodeSlaPayload(read), {NodeSlaPayload(read)});
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->empty());
}

// A field is the console's change only when it differs from the record as
// the window read it and from the record as the model holds it now: a field
// written back as read, or one the model moved on to, is not.
TEST(FieldMark, AFieldMustDifferFromEveryBefore) {
  const DynamicData read = Device();
  DynamicData now = read;
  now.SetWarrantyMonths(12);  // another console's change, mounted meanwhile
  now.flags |= kDdIgnore;
  DynamicData edited = now;  // the copy reloaded from the model...
  edited.SetWarrantyMonths(24);  // ...and the form writing back what it showed
  edited.flags &= ~kDdIgnore;
  edited.SetCustomerNumber("CUST-9");  // the user's one change
  edited.flags |= kDdLockedToDomain;
  const auto sla = ComputeFieldMark(kCommitNodeSla, NodeSlaPayload(edited), {NodeSlaPayload(read), NodeSlaPayload(now)});
  ASSERT_TRUE(sla);
  EXPECT_EQ(*sla, (FieldMark{{kSlaCustomerAt, 16, 0xFFFFFFFF}}));
  const auto values =
      ComputeFieldMark(kCommitNodeValues, NodeValuesPayload(edited), {NodeValuesPayload(read), NodeValuesPayload(now)});
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (FieldMark{{kValuesFlagsAt, 4, kDdLockedToDomain}}));
}

TEST(FieldMark, RecordsThatGoWhole) {
  const DynamicData read = Device();
  // A kind that carries no record slice.
  const auto merge = MergePayload(0, 1, 2);
  EXPECT_FALSE(ComputeFieldMark(kCommitMerge, merge, {merge}));
  // No before, or one shorter than the payload.
  EXPECT_FALSE(ComputeFieldMark(kCommitNodeSla, NodeSlaPayload(read), {}));
  const auto sla = NodeSlaPayload(read);
  EXPECT_FALSE(ComputeFieldMark(kCommitNodeSla, sla, {std::span<const std::uint8_t>(sla).first(40)}));
  // A monitor of another kind: its setup area means something else.
  MonitorObject monitor;
  monitor.Image().id = 10;
  monitor.Image().kind = kMonitorKindPort;
  MonitorObject changed;
  changed.Image() = monitor.Image();
  changed.Image().kind = kMonitorKindDiskMemory;
  EXPECT_FALSE(ComputeFieldMark(kCommitMonitor, changed.ToBytes(), {monitor.ToBytes()}));
  changed.Image().kind = kMonitorKindPort;
  changed.SetName("Web");
  EXPECT_TRUE(ComputeFieldMark(kCommitMonitor, changed.ToBytes(), {monitor.ToBytes()}));
}

TEST(FieldMark, WrittenAndReadBack) {
  const FieldMark mark = {{kValuesFlagsAt, 4, kDdLockedToDomain}, {kSlaCustomerAt, 16, 0xFFFFFFFF}};
  const std::vector<std::uint8_t> bytes = EncodeFieldMark(mark);
  ASSERT_EQ(bytes.size(), kFieldMarkHeadSize + 2 * kFieldMarkEntrySize);
  EXPECT_EQ(std::memcmp(bytes.data(), "QVFM\x02\x00\x01\x00", 8), 0);
  const FieldMarkRead read = ReadFieldMark(bytes, kNodeValuesPayloadSize);
  EXPECT_EQ(read.state, FieldMarkRead::State::kValid);
  EXPECT_EQ(read.mark, mark);
  EXPECT_EQ(ReadFieldMark({}, kNodeValuesPayloadSize).state, FieldMarkRead::State::kNone);
  const FieldMarkRead empty = ReadFieldMark(EncodeFieldMark({}), kNodeValuesPayloadSize);
  EXPECT_EQ(empty.state, FieldMarkRead::State::kValid);
  EXPECT_TRUE(empty.mark.empty());

  // Taken onto a record: the marked bytes and bits only.
  std::vector<std::uint8_t> into(kNodeValuesPayloadSize, 0x00);
  std::vector<std::uint8_t> from(kNodeValuesPayloadSize, 0xFF);
  TakeMarkedFields(mark, from, into);
  std::uint32_t flags = 0;
  std::memcpy(&flags, into.data() + kValuesFlagsAt, 4);
  EXPECT_EQ(flags, kDdLockedToDomain);
  EXPECT_EQ(into[kSlaCustomerAt], 0xFF);
  EXPECT_EQ(into[kSlaCustomerAt + 15], 0xFF);
  EXPECT_EQ(into[kSlaCustomerAt + 16], 0x00);
  EXPECT_EQ(into[0], 0x00);
}

TEST(FieldMark, ToolsNameTheMarkedFields) {
  const auto payload = NodeSlaPayload(Device());
  EXPECT_EQ(FieldMarkText(kCommitNodeSla, payload, {{kSlaWarrantyAt, 1, 0xFF}, {kSlaCustomerAt, 16, 0xFFFFFFFF}}),
            "warrantyMonths,customerNumber");
  EXPECT_EQ(FieldMarkText(kCommitNodeSla, payload, {{20, 4, 0xFFFFFFFF}}), "bytes 20-23");
  EXPECT_EQ(FieldMarkText(kCommitNodeSla, payload, {}), "none");
  const auto values = NodeValuesPayload(Device());
  EXPECT_EQ(FieldMarkText(kCommitNodeValues, values, {{kValuesFlagsAt, 4, kDdLockedToDomain}}), "flags&0x00200000");

  // The decoder ends a marked record with the field "changed".
  std::vector<std::uint8_t> record(payload.begin(), payload.end());
  const std::vector<std::uint8_t> mark = EncodeFieldMark({{kSlaCustomerAt, 16, 0xFFFFFFFF}});
  record.insert(record.end(), mark.begin(), mark.end());
  std::vector<CommitPayloadField> fields = DecodeCommitPayload(kCommitNodeSla, record);
  ASSERT_FALSE(fields.empty());
  EXPECT_EQ(fields.back().name, "changed");
  EXPECT_EQ(fields.back().value, "customerNumber");
  record.resize(payload.size() + 5);  // the magic and one byte
  fields = DecodeCommitPayload(kCommitNodeSla, record);
  EXPECT_EQ(fields.back().value, "all (the field mark is damaged: 5 bytes, too few for its head)");
  fields = DecodeCommitPayload(kCommitNodeSla, payload);
  EXPECT_NE(fields.back().name, "changed");
}

}  // namespace
}  // namespace qv
