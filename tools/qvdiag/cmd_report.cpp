// qvdiag report: the column statistics of a database's devices (or users)
// for a list of field codes, as the statistics pane's lines, and optionally
// as an HTML domain report written through HTMLEngine.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/database/ydb_database_engine.h"
#include "common/presentation/audit_report_reader.h"
#include "common/presentation/database_audit_source.h"
#include "common/presentation/html_engine.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/dynamic_data.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"

namespace {

// A rich-text control that prints each line with its formatting.
class PrintingSink : public qv::RichTextSink {
 public:
  void SetStyle(qv::RichTextStyle style) override { style_ = style; }
  qv::RichTextStyle Style() const override { return style_; }
  void SetFirstIndent(int points) override { indent_ = points; }
  void SetBulletNumbering(bool) override {}
  void SetColour(qv::RichColour colour) override { colour_ = colour; }
  qv::RichColour Colour() const override { return colour_; }
  void SetPointSize(int points) override { size_ = points; }
  int PointSize() const override { return size_; }
  void SetFontName(std::string_view) override {}
  void AddLine(std::string_view line) override {
    qvdiag::FieldLine().Add("line", line).Add("bold", (style_.bold ? 1 : 0)).Add("indent", indent_).Print();
  }

 private:
  qv::RichTextStyle style_;
  qv::RichColour colour_;
  int indent_ = 0;
  int size_ = 10;
};

std::vector<int> ParseCodes(const std::string& list) {
  std::vector<int> codes;
  for (const std::string& item : qv::TextTools::Split(list, ",")) {
    try {
      std::size_t used = 0;
      const int code = std::stoi(item, &used);
      if (used != item.size()) throw qvdiag::UsageError{"bad code: " + item};
      codes.push_back(code);
    } catch (const std::logic_error&) {
      throw qvdiag::UsageError{"bad code: " + item};
    }
  }
  return codes;
}

int Report(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string codeList;
  if (!reader.TakeOption("--codes", codeList)) throw qvdiag::UsageError{"--codes is required"};
  const bool users = reader.TakeFlag("--users");
  const bool split = reader.TakeFlag("--split");
  const bool ratio = reader.TakeFlag("--ratio");
  std::string htmlFile;
  const bool html = reader.TakeOption("--html", htmlFile);
  const std::string database = reader.Positional("DB");
  reader.Done();
  const std::vector<int> codes = ParseCodes(codeList);

  qv::EngineData model;
  if (!qvdiag::MountForCommand("report", database, model)) return 1;
  // The audit codes read each device's newest stored audit.
  qv::YDB_DataBaseEngine auditDatabase;
  if (!qvdiag::OpenForCommand("report", database, auditDatabase)) return 1;
  qv::DatabaseAuditSource auditSource(auditDatabase);
  qv::AuditReportReader audits(auditSource);

  qv::HTMLEngine writer;
  if (html && writer.Open(htmlFile, "Domain report", true, "") != 1) {
    std::cerr << "qvdiag report: cannot create " << htmlFile << "\n";
    return 1;
  }
  const qv::DynamicData* first = users ? model.FirstUser() : model.FirstDevice();
  for (const int code : codes) {
    qv::ReportingUnit unit(&model, &audits, model.RegistrySettings().CurrencySymbol());
    unit.SplitServers = split;
    unit.ShowRatio = split && ratio;
    int result = 1;
    for (const qv::DynamicData* record = first; record != nullptr; record = record->Next()) {
      if (record->IsDeleted()) continue;
      result = unit.AddRecord(*record, code & 0xFFFF);
      if (result < 0) break;
    }
    const auto unique = unit.Values.Items().size();
    qvdiag::FieldLine()
        .Add("code", code)
        .Add("result", result)
        .Add("values", unit.ValueCount)
        .Add("offered", unit.OfferedCount)
        .Add("unique", unique)
        .Add("servers", unit.ServerCount)
        .Add("clients", unit.ClientCount)
        .Print();
    if (html) {
      writer.WriteLine(writer.DivText("Column " + std::to_string(code), "", "class='HeaderSection'", ""), false);
      qv::UniqueCounterClass values = unit.Values;
      values.Sort(true);
      for (const auto& item : values.Items()) {
        writer.WriteLine(qv::TextTools::EscapeHtml(item.text) + " (" + std::to_string(item.count) + ")", true);
      }
      unit.WriteHTML(writer, code, !users);
    }
    PrintingSink sink;
    unit.WriteRichText(sink, code, !users);
  }
  if (html) {
    writer.WriteLine(writer.FooterText(), false);
    const int closed = writer.Close(false);
    std::error_code error;
    const auto bytes = std::filesystem::file_size(htmlFile, error);
    qvdiag::FieldLine().Add("html", htmlFile).Add("bytes", (error ? 0 : bytes)).Add("close", closed).Print();
    if (closed != 1) {
      std::cerr << "qvdiag report: writing " << htmlFile << " failed\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

QVDIAG_COMMAND("report", "DB --codes LIST [--users] [--split] [--ratio] [--html FILE]", Report);
