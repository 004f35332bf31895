#include "console/main_window/qt/information_pane.h"

#include "console/main_window/qt/quorvantis_main_window.h"

namespace qv {

InformationPane::InformationPane(TQuorvantis& window, QWidget& page) : window_(window), page_(page) {}

InformationPane::~InformationPane() = default;

void InformationPane::RewriteInformation() {}
void InformationPane::RotateInformation(int) {}

}  // namespace qv
