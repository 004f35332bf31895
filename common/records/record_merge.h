// The date rules that the device, user and domain record merges share: which
// of two dates a merged record keeps, and whether two records' lifetimes
// allow a merge at all. Stateless; safe from any thread.
#pragma once

#include "common/base/time_tag.h"

namespace qv {

// The earlier and the later of two dates, compared as the date-times they
// stand for. A date that is not set never wins: merging with a record that
// lacks it keeps the other record's date.
TimeTag EarlierSetDate(TimeTag a, TimeTag b);
TimeTag LaterSetDate(TimeTag a, TimeTag b);

// Whether two records seen from `first` to `last` may be one: true when
// either was never seen (no last date), or when the other's first and last
// dates both lie before this one's first or both after this one's last.
bool SeenSpansAllowMerge(TimeTag first, TimeTag last, TimeTag otherFirst, TimeTag otherLast);

}  // namespace qv
