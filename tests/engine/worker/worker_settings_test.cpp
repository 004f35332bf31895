#include "engine/worker/worker_settings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

constexpr double kMinute = 1.0 / 1440.0;

TEST(WorkerSettingsTest, ANullDeviceLeavesBothImagesAtTheRecordDefaults) {
  WorkerSettings settings;
  DynamicData record(3);
  record.recordId = 8;
  settings.SetDevice(&record);
  settings.SetDevice(nullptr);
  DynamicData defaults;
  const DynamicData device = settings.Device();
  const DynamicData before = settings.Before();
  EXPECT_EQ(std::memcmp(&device.Image(), &defaults.Image(), kDynamicDataSize), 0);
  EXPECT_EQ(std::memcmp(&before.Image(), &defaults.Image(), kDynamicDataSize), 0);
}

TEST(WorkerSettingsTest, ResetPutsTheBeforeImageBackAndClearsTheCounts) {
  WorkerSettings settings;
  DynamicData record(1);
  record.recordId = 4;
  settings.SetDevice(&record);
  settings.ChangeDevice([](DynamicData& image) { image.memoryInUseMb = 77; });
  settings.SetChangeCounts(2, 3);
  settings.SetUpdated(true);
  settings.ResetDevice();
  EXPECT_EQ(settings.Device().memoryInUseMb, 0u);
  EXPECT_EQ(settings.BasicChanges(), 0);
  EXPECT_EQ(settings.IdentityChanges(), 0);
  EXPECT_FALSE(settings.Updated());
}

TEST(WorkerSettingsTest, TheFirstTimeOutTestStartsTheClockWhateverDeadlineWasSet) {
  WorkerSettings settings;
  settings.SetDeadline(DateTime(100.0));
  const DateTime now(45000.5);
  EXPECT_FALSE(settings.IsTimedOut(now));
  EXPECT_EQ(settings.StartTime(), now);
  EXPECT_NEAR(settings.Deadline().Value(), now.Value() + kMinute, 1e-9);
  EXPECT_FALSE(settings.IsTimedOut(DateTime(now.Value() + 0.5 * kMinute)));
  EXPECT_TRUE(settings.IsTimedOut(DateTime(now.Value() + 2 * kMinute)));
}

TEST(WorkerSettingsTest, ExtensionsGrowTheDeadlineAndRunSecondsCountWholeSeconds) {
  WorkerSettings settings;
  settings.SetStartTime(DateTime(45000.0));
  settings.SetDeadline(DateTime(45000.0));
  settings.ExtendDeadline(0, 1, 30, 0);
  settings.ExtendDeadline(0, 3, 0, 500);
  EXPECT_NEAR((settings.Deadline().Value() - 45000.0) * 86400.0, 270.5, 1e-3);
  EXPECT_EQ(settings.RunSeconds(DateTime(45000.0 + 61.9 / 86400.0)), 61);
}

TEST(WorkerSettingsTest, CopyFromTakesEverythingTheServiceThreadReads) {
  WorkerSettings worker;
  DynamicData record(1);
  record.recordId = 9;
  worker.SetDevice(&record);
  DomainWorkGroup domain("corp", 3, nullptr);
  worker.SetDomain(&domain);
  worker.SetLogText("Respons. ");
  worker.SetChangeCounts(1, 2);
  worker.SetUpdated(true);
  worker.SetDeadline(DateTime(45001.0));
  worker.SetStartTime(DateTime(45000.0));
  WorkerSettings::Values values;
  values.optionWord = 0x4008;
  values.pingTimeoutMs = 750;
  worker.SetValues(values);

  WorkerSettings snapshot;
  snapshot.CopyFrom(worker);
  EXPECT_EQ(snapshot.Device().recordId, 9u);
  EXPECT_EQ(snapshot.Domain().id, 3);
  EXPECT_EQ(snapshot.LogText(), "Respons. ");
  EXPECT_EQ(snapshot.BasicChanges(), 1);
  EXPECT_EQ(snapshot.IdentityChanges(), 2);
  EXPECT_TRUE(snapshot.Updated());
  EXPECT_EQ(snapshot.Deadline(), DateTime(45001.0));
  EXPECT_EQ(snapshot.StartTime(), DateTime(45000.0));
  EXPECT_EQ(snapshot.GetValues().optionWord, 0x4008u);
  EXPECT_EQ(snapshot.GetValues().pingTimeoutMs, 750);
}

TEST(WorkerSettingsTest, AnExceptionInsideAnOperationCountsAndReleasesTheLock) {
  WorkerSettings settings;
  settings.ChangeDevice([](DynamicData& image) {
    image.memoryInUseMb = 5;
    throw std::runtime_error("fault");
  });
  EXPECT_EQ(settings.ExceptionCount(), 1);
  EXPECT_EQ(settings.Device().memoryInUseMb, 5u) << "what was written before the fault stays";
  settings.SetLogText("still usable");
  EXPECT_EQ(settings.LogText(), "still usable");
}

}  // namespace
}  // namespace qv
