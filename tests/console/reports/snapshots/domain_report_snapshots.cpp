#include "tests/console/reports/snapshots/domain_report_snapshots.h"

#include <QCoreApplication>

#include "common/records/engine_data_store.h"
#include "console/framework/field_chooser.h"
#include "console/framework/tova_core.h"
#include "console/reports/qt/domain_report_window.h"
#include "tests/console/lists/list_fixture.h"
#include "tests/support/source_folder.h"

namespace qv::test {

namespace {

// Three domains with a few devices and users, all seen in the last scan.
void FillModel(FakeListSettings& lists) {
  lists.model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  lists.model.store.lastScanTimeTag = 0x40000000;
  for (DomainWorkGroup* d = lists.model.FirstDomain(); d != nullptr; d = d->Next()) {
    d->lastSeen = TimeTag::FromRaw(0x40000000);
  }
  lists.AddDomain("lab", 1)->lastSeen = TimeTag::FromRaw(0x40000000);
  lists.AddDomain("office", 2, kDwgUserDefined)->lastSeen = TimeTag::FromRaw(0x40000000);
  lists.AddDomain("corp", 3, kDwgDirectoryEnabled)->lastSeen = TimeTag::FromRaw(0x40000000);
  lists.AddNode(1, 1, "lab-pc", 1);
  lists.AddNode(3, 2, "corp-dc", 3);
  lists.AddNode(0, 20, "anna", 3);
  lists.model.RebuildNodeIndex();
}

}  // namespace

QPixmap DomainReportWindowSnapshot(DomainReportSnapshot scenario) {
  static ConsoleServices services;  // nothing leaves the process
  FakeListSettings lists;
  FillModel(lists);
  // The shipped column lists.
  FieldChooserMainControl choosers;
  choosers.LoadFromFiles(SourceFolder() / "console", SourceFolder() / "no-such-folder");
  TovaOrder record;
  TovaActiveEditor entry;
  entry.group = 16;
  entry.record = &record;
  entry.displayName = "Domain Report";
  TDomainReport window(entry, services, lists, choosers, nullptr, "");
  window.HandleOrder({16, 1, 0, 0});
  DomainReport& report = window.Report();
  if (scenario == DomainReportSnapshot::kReports) {
    report.Reports().SetCheckState(report.ReportItem(kUserReportBit + 11), RowCheckState::kChecked);
    const TreeRowTree::RowId memory = report.ReportItem(13);
    report.Reports().SetCheckState(memory, RowCheckState::kChecked);
    window.ReportList().setCurrentIndex(window.ReportList().RowModel()->IndexOf(memory));
  } else {
    window.Pages().setCurrentIndex(1);
    window.ServerDivide().setChecked(false);
    report.Domains().SetCheckState(report.Domains().Children(TreeRowTree::kNoRow).at(3), RowCheckState::kUnchecked);
  }
  window.show();
  QCoreApplication::processEvents();
  QPixmap picture = window.grab();
  window.hide();
  record.TakeOrders();
  return picture;
}

}  // namespace qv::test
