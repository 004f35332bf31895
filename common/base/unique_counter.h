// UniqueCounterClass: counts how often each distinct text occurs (operating
// systems, software titles, models of a report column) and writes the list,
// with or without the counts, to a rich-text control or joins it into one
// text. Items keep the order in which their texts were first added until the
// counter is sorted.
//
// Not locked: one thread uses a counter at a time.
#pragma once

#include <cstdint>
#include <locale>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/base/rich_text.h"

namespace qv {

struct UniqueCounterItem {
  std::string text;
  std::int32_t count = 1;
};

class UniqueCounterClass {
 public:
  UniqueCounterClass() = default;
  ~UniqueCounterClass();

  // Removes every item.
  void Clear();
  // Counts `text` (compared byte for byte, so case-sensitive); answers its new
  // count, 1 for a text not seen before (appended at the end). Found through
  // an index, so counting many distinct texts stays linear.
  int Add(std::string_view text);
  // The sum of all counts.
  int Total() const;
  // Orders the items by text with the user's locale collation (the locale of
  // the environment; byte order when it cannot be loaded), case-sensitive.
  void Sort(bool ascending);
  // The same with the collation of `locale`.
  void Sort(bool ascending, const std::locale& locale);
  // One plain line per item in list order: the text alone when textOnly,
  // otherwise "text (count)"; with a first indent when firstIndent is not 0.
  void WriteToRichEdit(RichTextSink& edit, int size, RichColour colour, int firstIndent, bool textOnly) const;
  // The item texts in list order, each preceded by `separator` when the text
  // joined so far is not empty.
  std::string JoinedText(std::string_view separator) const;

  const std::vector<UniqueCounterItem>& Items() const { return items_; }

 private:
  void Reindex();

  std::vector<UniqueCounterItem> items_;
  // Position of each text in items_.
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace qv
