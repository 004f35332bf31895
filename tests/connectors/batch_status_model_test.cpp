#include "common/connectors/batch_status_model.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

void ThreeTargets(BatchQuery& job) {
  job.Targets = {"pc1", "pc2", "pc3"};
  job.TargetStates = {0, 20, 99};
  job.TargetCount = 3;
  job.ThreadsRunning = 1;
}

TEST(BatchStatusModel, CaptionAndHideButtonFollowTheJobNumber) {
  BatchQuery job;
  BatchStatusModel one(7, &job);
  EXPECT_EQ(one.Caption(), "WMI Monitor (Thread 7)");
  EXPECT_FALSE(one.HideButtonVisible());
  BatchStatusModel all(0, nullptr);
  EXPECT_EQ(all.Caption(), "WMI Monitor (All threads)");
  EXPECT_TRUE(all.HideButtonVisible());
  EXPECT_EQ(all.Panel(0), "0 : 0");
  EXPECT_EQ(all.Panel(1), "Idle");
  EXPECT_EQ(all.RefreshStatus(0), -1);
}

TEST(BatchStatusModel, ShowsEachTargetAndTheCountsUntilTheFinalRefresh) {
  BatchQuery job;
  ThreeTargets(job);
  BatchStatusModel model(1, &job);
  ASSERT_EQ(model.Rows().size(), 3u);
  EXPECT_EQ(model.Rows()[0], (std::pair<std::string, std::string>{"pc1", "Waiting"}));
  EXPECT_EQ(model.Rows()[1].second, "Processing");
  EXPECT_EQ(model.Rows()[2].second, "Finished");
  EXPECT_EQ(model.Panel(0), "0 : 3");
  EXPECT_EQ(model.Panel(1), "1 threads running");

  job.TargetStates = {99, -2147217392, 99};
  job.TargetsDone = 3;
  job.ThreadsRunning = 0;
  EXPECT_EQ(model.RefreshStatus(-3), 1);
  EXPECT_EQ(model.Rows()[1].second, "Error (-2147217392)");
  EXPECT_EQ(model.Panel(0), "3 : 3");
  EXPECT_EQ(model.Panel(1), "Idle");
  EXPECT_EQ(model.Job(), nullptr);
  // Let go: later changes of the job are not read.
  job.TargetStates = {0, 0, 0};
  EXPECT_EQ(model.RefreshStatus(0), -1);
  EXPECT_EQ(model.Rows()[0].second, "Finished");
}

TEST(BatchStatusModel, AbortedAndUnknownFinalCodesAndResultTexts) {
  BatchQuery job;
  ThreeTargets(job);
  BatchStatusModel aborted(1, &job);
  aborted.RefreshStatus(-2);
  for (const auto& row : aborted.Rows()) EXPECT_EQ(row.second, "Aborted");
  BatchStatusModel unknown(1, &job);
  unknown.RefreshStatus(-1);
  for (const auto& row : unknown.Rows()) EXPECT_EQ(row.second, "Unknown");

  job.JobFlags = kJobResultTexts;
  job.ResultTexts = {std::string("Success"), std::nullopt, std::string("Access denied (#102)")};
  job.TargetStates = {99, -10, 99};
  BatchStatusModel texts(1, &job);
  EXPECT_EQ(texts.Rows()[0].second, "Success");
  EXPECT_EQ(texts.Rows()[1].second, "Error (-10)");
  EXPECT_EQ(texts.Rows()[2].second, "Access denied (#102)");
}

TEST(BatchStatusModel, StateTextRanges) {
  EXPECT_EQ(BatchStatusModel::StateText(-9, "", false), "Error (-9)");
  EXPECT_EQ(BatchStatusModel::StateText(-3, "", false), "Completion error");
  EXPECT_EQ(BatchStatusModel::StateText(static_cast<int32_t>(0x80070005u), "", false), "Error (-2147024891)");
  EXPECT_EQ(BatchStatusModel::StateText(5, "x", true), "Init");
  EXPECT_EQ(BatchStatusModel::StateText(120, "", false), "Finished");
}

TEST(BatchStatusModel, AbortSetsTheBitAndMarksTheCaptionOnce) {
  BatchQuery job;
  ThreeTargets(job);
  BatchStatusModel model(4, &job);
  model.SetCaption("Network search");
  model.Abort();
  model.Abort();
  EXPECT_EQ(job.JobFlags & kJobAbortRequested, kJobAbortRequested);
  EXPECT_EQ(model.Caption(), "[Aborting] Network search");
  model.RefreshStatus(-3);
  job.JobFlags = 0;
  model.Abort();
  EXPECT_EQ(job.JobFlags, 0);
}

TEST(BatchStatusModel, ARefusedJobWithoutStatesShowsItsTargetsWaiting) {
  BatchQuery job;
  job.Targets = {"a", "b"};
  BatchStatusModel model(2, &job);
  EXPECT_EQ(model.Rows()[1].second, "Waiting");
}

}  // namespace
}  // namespace qv
