// The domains window's selection dialog: a chooser (TDomainGUI's
// MonitorChooser) that runs TSelectForm modally over the window's domain
// copy with the mode word the window builds (monitors or responses in the
// low half, the context code above it: 0x11 the default device domain,
// 0x12 the default user domain, 0x13 other domains, 0x10 responses) and
// answers the ids checked on OK and, for responses, the pairs checked with
// them. Cancel answers nothing.
//
// The owner and the model must outlive the chooser; the domain handed to it
// must outlive the dialog. User-interface thread only.
#pragma once

#include "console/domains/qt/domain_window.h"

class QWidget;

namespace qv {

TDomainGUI::MonitorChooser DomainSelectionChooser(QWidget* owner, EngineData* model);

}  // namespace qv
