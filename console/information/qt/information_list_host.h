// InformationListHost: what the lists of an information window (device or
// user) ask of their window: the list view handler that binds them, the
// console's settings, the "Copy key" / "Copy value" texts of the last
// selected row, "Copy table" and the window's clock (a filter "to now").
//
// User-interface thread only.
#pragma once

#include <string>

#include "platform/date_time.h"

namespace qv {

class ClientSetupData;
class VListViewHandler;

class InformationListHost {
 public:
  virtual VListViewHandler& Handler() = 0;
  virtual ClientSetupData& Settings() = 0;
  // The texts "Copy key" and "Copy value" take.
  virtual void KeepSelectedTexts(const std::string& key, const std::string& value) = 0;
  // "Copy key" (0) and "Copy value" (1).
  virtual void ValueToClipBoard(int which) = 0;
  // "Copy table": the item's Tag names the list and the copy (text or an
  // HTML page); false when nothing was copied.
  virtual bool CopyToHtmlTxt(int tag) = 0;
  // The window's clock.
  virtual DateTime Now() = 0;

 protected:
  ~InformationListHost() = default;
};

}  // namespace qv
