// TDetails: the detail list window, window kind 19 ("Detail list", group
// 19). It keeps the last detail texts handed to it (DetailList) and shows one
// in a read-only rich edit without word wrap; the drop-down list switches
// between them, newest first.
//
// Orders of group 19: 1 takes the order's DetailedInformation (its payload)
// and shows the newest item; 10 hides; 11 shows. A frozen viewer declines
// them (the registry opens another viewer). An order no viewer takes frees
// its item with it.
//
// "Cache size" asks for the number of remembered items (0 to 1000), stores
// it in the console setting "DetailsItemCount", saves the settings and
// trims the list.
//
// User-interface thread only.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QTextEdit>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "console/framework/qt/tova_window_base.h"
#include "console/information/detail_list.h"

namespace qv {

class ClientSetupData;

// The remembered-items setting as the viewer reads and writes it.
struct DetailCacheSetting {
  std::function<int()> get;
  // Stores the count and saves the settings.
  std::function<void(int)> set;
};

class TDetails : public TovaWindowBase {
  Q_OBJECT

 public:
  static constexpr int kWidth = 600;
  static constexpr int kHeight = 442;
  static constexpr int kMinimumWidth = 400;
  static constexpr int kMinimumHeight = 250;
  static constexpr HelpTopic kHelpPage = HelpTopic::kDetails;
  static constexpr int kMaximumCacheSize = 1000;

  TDetails(TovaActiveEditor& entry, ConsoleServices& services, DetailCacheSetting cache);
  ~TDetails() override;

  // The registry's factory of kind 19, over the console's settings object.
  static WindowFactory Factory(ConsoleServices& services, ClientSetupData& settings);
  static DetailCacheSetting CacheSettingOf(ClientSetupData& settings);

  const DetailList& Items() const { return items_; }
  // ShowItem: the newest item (newest) or `item`.
  void ShowItem(bool newest, const DetailedInformation* item);
  // DetailListChange: the entry's item, when still held.
  void DetailListChange(int index);
  // "Cache size": asks (askCacheSize, by default the counter dialog), stores,
  // trims.
  void CacheSizeClick();
  std::function<std::optional<int>(int current)> askCacheSize;

  std::string StatusText(int panel) const;
  QTextEdit& Details() { return *details_; }
  QComboBox& DetailListBox() { return *list_; }

 protected:
  int32_t HandleOwnOrder(const TovaOrderItem& order) override;
  void ShowStatusText(const std::string& text) override;

 private:
  void TrimToCacheSize();
  void RebuildList(const DetailedInformation* shown);

  DetailCacheSetting cache_;
  DetailList items_;
  QTextEdit* details_ = nullptr;
  QComboBox* list_ = nullptr;
  std::array<QLabel*, 2> panels_{};
  bool rebuilding_ = false;
};

}  // namespace qv
