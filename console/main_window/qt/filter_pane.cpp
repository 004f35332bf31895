#include "console/main_window/qt/filter_pane.h"

#include "console/main_window/qt/quorvantis_main_window.h"

namespace qv {

FilterPane::FilterPane(TQuorvantis& window, QWidget& page, QStatusBar& statusBar)
    : window_(window), page_(page), statusBar_(statusBar) {}

FilterPane::~FilterPane() = default;

void FilterPane::UpdateFilterPane(bool) {}

FilterPane::Texts FilterPane::TextsOf(List list) const {
  if (list < 0 || list >= static_cast<int>(texts_.size())) return {};
  return texts_[static_cast<size_t>(list)];
}

void FilterPane::FillFilterMenu(QMenu&) {}

}  // namespace qv
