// The device window's selection dialog: a chooser (device_monitor_choice.h)
// that runs TSelectForm modally over the device copy with the request's
// mode word and capacity, and answers the ids checked on OK (the domain's
// fixed rows are not among them) and, for responses, the pairs to keep.
// Cancel answers nothing.
//
// The owner, the model and the device must outlive the chooser.
// User-interface thread only.
#pragma once

#include "console/information/device_monitor_choice.h"

class QWidget;

namespace qv {

SelectionChooser SelectionDialogChooser(QWidget* owner, EngineData* model, DynamicData* device);

}  // namespace qv
