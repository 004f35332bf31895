// ChoiceList: a list of texts with a value each, one of them selected, that
// the model fills (the run-as logins of a device, a monitor or the mail
// settings). The console adapts its combo boxes to it; VectorChoiceList is a
// plain one for the engine, tools and tests.
//
// Implementations are used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class ChoiceList {
 public:
  virtual ~ChoiceList() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const std::string& text, std::int64_t value) = 0;
  virtual int Count() const = 0;
  virtual std::int64_t ValueAt(int index) const = 0;
  // -1 selects nothing.
  virtual void SetSelectedIndex(int index) = 0;
};

class VectorChoiceList : public ChoiceList {
 public:
  void Clear() override {
    items_.clear();
    selected_ = -1;
  }
  void AddItem(const std::string& text, std::int64_t value) override { items_.emplace_back(text, value); }
  int Count() const override { return static_cast<int>(items_.size()); }
  std::int64_t ValueAt(int index) const override { return items_.at(static_cast<std::size_t>(index)).second; }
  void SetSelectedIndex(int index) override { selected_ = index; }

  int SelectedIndex() const { return selected_; }
  const std::string& TextAt(int index) const { return items_.at(static_cast<std::size_t>(index)).first; }

  // The same items, the same selected.
  bool operator==(const VectorChoiceList& other) const { return items_ == other.items_ && selected_ == other.selected_; }

 private:
  std::vector<std::pair<std::string, std::int64_t>> items_;
  int selected_ = -1;
};

}  // namespace qv
