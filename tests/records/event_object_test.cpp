#include "common/records/event_object.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

TEST(EventObject, ANotificationCarriesItsFlagsAndSeverityRules) {
  EventObject e(12, 34, false, kEventKindNotification);
  EXPECT_EQ(e.Flags(), 0x808u);
  EXPECT_EQ(e.MonitorId(), 12u);
  EXPECT_EQ(e.Source(), 34u);
  e.SetOccurrences(4);
  EXPECT_EQ(e.EffectiveSeverity(50), 25);
  e.SetFlag(kEventFlagAddOccurrences, true);
  EXPECT_EQ(e.EffectiveSeverity(50), 27);
  EventObject plain(12, 34, false, 2);
  EXPECT_EQ(plain.Flags(), 0u);
  plain.SetOccurrences(4);
  EXPECT_EQ(plain.EffectiveSeverity(50), 50);
  plain.SetFlag(kEventFlagNotification, true);
  EXPECT_EQ(plain.EffectiveSeverity(-3), -1);  // toward zero
  EventObject text(kEventKindNotification, "Audit failed");
  EXPECT_EQ(text.Flags(), 0x808u);
  EXPECT_EQ(text.Text(), "Audit failed");
}

TEST(EventObject, SourceOfADomain) {
  EventObject e(1, 5, true, 2);
  EXPECT_EQ(e.Source(), 0x80000005u);
  e.SetSource(9, false);
  EXPECT_EQ(e.Source(), 9u);
}

TEST(EventObject, InfoAndSystemNotifications) {
  EventObject e(0, 0, false, kEventKindNotification);
  e.SetData({1, 0, 5});
  EXPECT_TRUE(e.IsInfoNotification());
  EXPECT_FALSE(e.IsSystemNotification());
  e.SetData({1, 0});
  EXPECT_FALSE(e.IsInfoNotification());
  EXPECT_TRUE(e.IsSystemNotification());
  e.SetData({1, 0, 0});
  EXPECT_FALSE(e.IsInfoNotification());
  e.SetData({1, 0, 5});
  e.SetFlag(kEventFlagNotification, false);
  EXPECT_FALSE(e.IsInfoNotification());
  EXPECT_TRUE(e.IsSystemNotification());
  e.SetFlag(kEventFlagNotSystem, true);
  EXPECT_FALSE(e.IsSystemNotification());
  EventObject domainSource(0, 0, true, kEventKindNotification);  // bit 31 alone is no source
  EXPECT_TRUE(domainSource.IsSystemNotification());
  EventObject withMonitor(3, 0, false, kEventKindNotification);
  EXPECT_FALSE(withMonitor.IsSystemNotification());
}

TEST(EventObject, KeyWords) {
  EventObject e(7, 0x42, true, 4);
  e.SetTime(TimeTag::FromRaw(0x02D1A30F));
  e.SetWord20(99);
  e.SetFlags(0xFFFFFFFFu);
  EventKey key{};
  e.GetKey(&key);
  EXPECT_EQ(key.monitorId, 7u);
  EXPECT_EQ(key.source, 0x80000042u);
  EXPECT_EQ(key.textLength, 0u);
  EXPECT_EQ(key.kind, 4u);
  EXPECT_EQ(key.time, 0x02D1A30Fu);
  EXPECT_EQ(key.word20, 99u);
  EXPECT_EQ(key.dataCount, 0u);  // no data values
  EXPECT_EQ(key.flags, 0xFFFFFu);
  e.GetKey(nullptr);  // nothing happens
  e.SetText("disk C: low");
  e.AppendValue(3);
  e.AppendValue(4);
  EXPECT_EQ(e.Key().textLength, 11u);
  EXPECT_EQ(e.Key().dataCount, 2u);
  // Two events that differ only in the word at 20 have different keys.
  EventObject other(7, 0x42, true, 4);
  other.SetTime(e.Time());
  other.SetFlags(e.Flags());
  other.SetText(e.Text());
  other.SetData(e.Data());
  EXPECT_NE(other.Key(), e.Key());
  other.SetWord20(99);
  EXPECT_EQ(other.Key(), e.Key());

  const auto bytes = e.Key().ToBytes();
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[7], 0x80);
  EXPECT_EQ(bytes[8], 11);     // text length
  EXPECT_EQ(bytes[12], 4);     // kind
  EXPECT_EQ(bytes[24], 2);     // data count
  EXPECT_EQ(bytes[30], 0x0F);  // flags bits 16-19 only
  EXPECT_EQ(bytes[31], 0);
  EventKey back{};
  ASSERT_TRUE(back.FromBytes(bytes));
  EXPECT_EQ(back, e.Key());
  EXPECT_FALSE(back.FromBytes(std::span(bytes).first(31)));
}

TEST(EventObject, StoredImageCarriesCountAndLength) {
  std::array<std::uint8_t, kEventImageSize> fixture{};
  fixture[0] = 0x10;  // monitor 16
  fixture[4] = 0x05;  // source domain 5
  fixture[7] = 0x80;
  fixture[8] = 191;    // kind
  fixture[9] = 0xA1;   // carried
  fixture[10] = 6;     // occurrences
  fixture[11] = 0xB2;  // carried
  fixture[12] = 0x08;  // flags: bit 3, bit 29
  fixture[15] = 0x20;
  fixture[16] = 0x2C;  // time tag
  fixture[19] = 0x02;
  fixture[20] = 0x77;  // word 20
  fixture[24] = 2;     // two data values
  fixture[28] = 4;     // text of 4 bytes
  EventImage image{};
  ASSERT_TRUE(image.FromBytes(fixture));
  EXPECT_EQ(image.monitorId, 16u);
  EXPECT_EQ(image.source, 0x80000005u);
  EXPECT_EQ(image.kind, 191);
  EXPECT_EQ(image.occurrences, 6);
  EXPECT_EQ(image.flags, 0x20000008u);
  EXPECT_EQ(image.time.Raw(), 0x0200002Cu);
  EXPECT_EQ(image.dataCount, 2u);
  EXPECT_EQ(image.textLength, 4u);

  // The event made from the image gets its data and text attached; its image
  // then comes back byte for byte.
  EventObject e(image);
  EXPECT_EQ(e.Key().dataCount, 0u);
  e.SetData({1, 2});
  e.SetText("full");
  EXPECT_TRUE(e.HasFlag(kEventFlagHandled));
  EXPECT_EQ(e.Image().ToBytes(), fixture);
  EXPECT_FALSE(image.FromBytes(std::span(fixture).first(16)));
}

}  // namespace
}  // namespace qv
