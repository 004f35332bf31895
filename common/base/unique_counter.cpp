#include "common/base/unique_counter.h"

#include <algorithm>
#include <string>

namespace qv {

namespace {

std::locale UserLocale() {
  try {
    return std::locale("");
  } catch (const std::exception&) {
    return std::locale::classic();
  }
}

}  // namespace

UniqueCounterClass::~UniqueCounterClass() { Clear(); }

void UniqueCounterClass::Clear() {
  items_.clear();
  index_.clear();
}

int UniqueCounterClass::Add(std::string_view text) {
  std::string key(text);
  const auto found = index_.find(key);
  if (found != index_.end()) return ++items_[found->second].count;
  index_.emplace(key, items_.size());
  items_.push_back(UniqueCounterItem{std::move(key), 1});
  return 1;
}

void UniqueCounterClass::Reindex() {
  index_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].text, i);
}

int UniqueCounterClass::Total() const {
  int total = 0;
  for (const auto& item : items_) total += item.count;
  return total;
}

void UniqueCounterClass::Sort(bool ascending) { Sort(ascending, UserLocale()); }

void UniqueCounterClass::Sort(bool ascending, const std::locale& locale) {
  const auto& collate = std::use_facet<std::collate<char>>(locale);
  std::stable_sort(items_.begin(), items_.end(), [&](const UniqueCounterItem& a, const UniqueCounterItem& b) {
    const auto& left = ascending ? a.text : b.text;
    const auto& right = ascending ? b.text : a.text;
    return collate.compare(left.data(), left.data() + left.size(), right.data(), right.data() + right.size()) < 0;
  });
  Reindex();
}

void UniqueCounterClass::WriteToRichEdit(RichTextSink& edit, int size, RichColour colour, int firstIndent,
                                         bool textOnly) const {
  for (const auto& item : items_) {
    edit.SetStyle(RichTextStyle{});
    if (firstIndent != 0) edit.SetFirstIndent(firstIndent);
    edit.SetColour(colour);
    edit.SetPointSize(size);
    edit.AddLine(textOnly ? item.text : item.text + " (" + std::to_string(item.count) + ")");
    edit.SetFirstIndent(0);
  }
}

std::string UniqueCounterClass::JoinedText(std::string_view separator) const {
  std::string joined;
  for (const auto& item : items_) {
    if (!joined.empty()) joined += separator;
    joined += item.text;
  }
  return joined;
}

}  // namespace qv
