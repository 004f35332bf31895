// ReportingUnit gathers the statistics of one column of the device or user
// lists over a set of records: smallest and largest value, sum, number of
// records with a value, distinct values with their frequencies and the names
// of the records that contributed; optionally split into server and client
// records. It writes them as rich-text lines (the statistics pane) or as an
// HTML table of the domain report.
//
// The column is chosen by its field code (2-56). Codes that read a device's
// stored audit take it from a ReportAuditReader; a device without an audit
// adds nothing for them.
//
// Sums are kept in 64 bits, so a column over many devices never wraps.
//
// One instance lives on its caller's stack for one column; one thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/base/rich_text.h"
#include "common/base/unique_counter.h"

namespace qv {

class DynamicData;
class EngineData;
class HTMLEngine;

// What the report reads of a device's stored audit.
struct ReportAuditFacts {
  // 4, for a device whose record has no OS version word: the audit's
  // operating system as the audit page names it (without service pack);
  // absent when the audit has no version word either.
  std::optional<std::string> osName;
  std::int8_t partitions = 0;                  // 25
  std::int16_t installableMemoryMb = 0;        // 27
  std::uint8_t physicalCores = 0;              // 28
  std::uint16_t processorMhz = 0;              // 29
  std::optional<std::string> processorName;    // 30
  std::optional<std::string> processorVendor;  // 31
  std::uint32_t osInstallDate = 0;             // 32, yyyymmdd
  std::optional<std::string> systemId;         // 33
  std::optional<std::string> systemModel;      // 34
  std::optional<std::string> systemVendor;     // 35
  std::int8_t processingCores = 0;             // 41
  std::uint32_t antivirusState = 0;            // 54
  std::uint32_t antispywareState = 0;          // 55
  std::uint32_t firewallState = 0;             // 56
};

// Reads the audit facts of a device (by the audit locator of its record);
// nothing when the device has no audit or it cannot be read.
class ReportAuditReader {
 public:
  virtual ~ReportAuditReader() = default;
  virtual std::optional<ReportAuditFacts> AuditFacts(const DynamicData& record) = 0;
};

// The login column's text of a record: the resolved user name with
// " (Device)", " (Domain)" or " (Service)" after it, by where the login came
// from, or "(Run as)" when none applies or no model is given. The report
// and the console's lists show the same text.
std::string RecordLoginText(EngineData* model, const DynamicData& record);

class ReportingUnit {
 public:
  template <typename T>
  struct Group {
    T minimum;
    T maximum;
    T sum;
  };
  struct TextGroup {
    std::string minimum;
    std::string maximum;
  };
  // The 32-bit values keep their range in 32 bits and their sum in 64.
  struct U32Group {
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::uint64_t sum;
  };

  // model: domains, monitors and logins for codes 9, 16 and 42 (may be null:
  // those codes then find nothing); audits: the audit codes' source (may be
  // null); currencySymbol: the money codes' unit.
  ReportingUnit(EngineData* model, ReportAuditReader* audits, std::string currencySymbol);

  void Reset();
  // 1 known code; 0 a record of type 99 or more (nothing counted); -1 an
  // unknown code (the record is counted as offered).
  int AddRecord(const DynamicData& record, int fieldCode);
  bool IsEmpty() const;

  void AddUnsigned(std::uint32_t value, bool server);
  void AddInt64(std::int64_t value, bool server);
  void AddDouble(double value, bool server);
  void AddText(const std::string& text, bool server);

  // Appends the column's lines (never clears the control).
  void WriteRichText(RichTextSink& control, int fieldCode, bool devices);
  // Writes the column's table into the open report.
  void WriteHTML(HTMLEngine& writer, int fieldCode, bool devices);

  // Whether a device type is a server's (3-9, 20-28).
  static bool IsServerType(int deviceType);

  bool SplitServers = false;
  bool ShowRatio = false;

  U32Group U32All{}, U32Servers{}, U32Clients{};
  Group<double> DoubleAll{}, DoubleServers{}, DoubleClients{};
  Group<std::int64_t> I64All{}, I64Servers{}, I64Clients{};
  std::int64_t CombinedTotal = 0;
  std::int32_t ValueCount = 0;
  std::int32_t PreviousValueCount = 0;
  std::int32_t ServerCount = 0;
  std::int32_t ClientCount = 0;
  std::int32_t OfferedCount = 0;
  std::int32_t ColumnCount = 0;
  UniqueCounterClass Values;
  UniqueCounterClass Members;
  // The texts behind a yes-count that the HTML table lists (the
  // descriptions of code 11); the summary and the rich text are unchanged.
  UniqueCounterClass CountedTexts;
  TextGroup TextAll, TextServers, TextClients;
  HTMLEngine* Writer = nullptr;

 private:
  void BeginHTMLTable(const std::string& c1, const std::string& c2, const std::string& c3, const std::string& c4,
                      const std::string& c5);
  void WriteHTMLRow(const std::string& d1, const std::string& d2, const std::string& d3, const std::string& d4,
                    const std::string& d5);
  void EndHTMLTable(const std::string& summary);
  void WriteHTMLRatio(const std::string& label, double server, double client);
  // The ratio of a sized column: both numbers in one unit, the one the
  // column's cells use for the larger of the two.
  void WriteHTMLSizedRatio(const std::string& label, int fieldCode);
  std::string LoginText(const DynamicData& record);

  EngineData* model_;
  ReportAuditReader* audits_;
  std::string currencySymbol_;
};

}  // namespace qv
