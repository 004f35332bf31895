#include "common/records/record_merge.h"

namespace qv {
namespace {

double When(TimeTag tag) { return tag.Decode().Value(); }

}  // namespace

TimeTag EarlierSetDate(TimeTag a, TimeTag b) {
  if (!a.IsSet()) return b;
  if (!b.IsSet()) return a;
  return When(b) < When(a) ? b : a;
}

TimeTag LaterSetDate(TimeTag a, TimeTag b) {
  if (!a.IsSet()) return b;
  if (!b.IsSet()) return a;
  return When(b) > When(a) ? b : a;
}

bool SeenSpansAllowMerge(TimeTag first, TimeTag last, TimeTag otherFirst, TimeTag otherLast) {
  if (!last.IsSet() || !otherLast.IsSet()) return true;
  const double myFirst = When(first);
  const double myLast = When(last);
  const double theirFirst = When(otherFirst);
  const double theirLast = When(otherLast);
  if (theirFirst < myFirst && theirLast < myFirst) return true;
  if (theirFirst > myLast && theirLast > myLast) return true;
  return false;
}

}  // namespace qv
