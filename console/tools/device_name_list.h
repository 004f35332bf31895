// DeviceNameList: the device names of a model, collected once and sorted,
// as the tool windows' device filters list them. The names are copied into
// one buffer (the records may go while a window stays open), each with its
// record id; sorting moves small entries, never the texts.
//
// Two orders:
//  - kBytes: by the name's bytes, then by id (the query browsers);
//  - kIgnoringCase: as QString::compare with Qt::CaseInsensitive orders
//    the names (the network tools, the ping and port-scan window); names
//    equal that way follow their bytes, then their ids. ASCII names are
//    compared in place; only a pair with other characters is converted.
//
// A plain value, built on the model's thread and read on any one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class EngineData;

class DeviceNameList {
 public:
  enum class Order { kBytes, kIgnoringCase };

  DeviceNameList() = default;
  // Every device record of `model` (none when null), sorted in `order`.
  DeviceNameList(const EngineData* model, Order order);

  int Count() const { return static_cast<int>(entries_.size()); }
  // Row `row` in [0, Count()).
  std::string_view NameAt(int row) const;
  std::uint32_t IdAt(int row) const { return entries_[static_cast<std::size_t>(row)].id; }
  // The first row of device `id`, or -1.
  int RowOf(std::uint32_t id) const;

  // QString::compare(a, b, Qt::CaseInsensitive) of two UTF-8 texts:
  // negative, zero or positive.
  static int CompareIgnoringCase(std::string_view a, std::string_view b);

 private:
  struct Entry {
    std::uint32_t offset;  // in text_
    std::uint16_t length;
    bool ascii;            // set for the order ignoring case
    std::uint32_t id;
  };

  std::string text_;
  std::vector<Entry> entries_;
};

}  // namespace qv
