// How the controls of an editing page follow their record when it is read
// again (another console's change arrived with a mount, or a menu command
// of the window committed): a control the user left as it was filled takes
// the value filled from the record read again; a control the user changed
// keeps his value. The same comparison tells Apply which controls the user
// changed: only those are written back, so an Apply never sends what a page
// still showed of an older record.
//
// A form is a plain struct of control values; FollowControls names the
// fields that follow. A choice box compares the value of its selected item,
// not its item list (a list filled again may hold other items); one the
// user changed keeps his choice, on the new items when they still hold it.
//
// User-interface thread only, like the forms.
#pragma once

#include "common/base/choice_list.h"

namespace qv {

// `control` takes `fresh` when it still holds `filled`.
template <typename T>
void FollowControl(T& control, const T& filled, const T& fresh) {
  if (control == filled) control = fresh;
}
void FollowControl(VectorChoiceList& control, const VectorChoiceList& filled, const VectorChoiceList& fresh);

// FollowControl for each named field of the form.
template <typename Form, typename... Fields>
void FollowControls(Form& form, const Form& filled, const Form& fresh, Fields... fields) {
  (FollowControl(form.*fields, filled.*fields, fresh.*fields), ...);
}

}  // namespace qv
