// InformationListHost: what the lists of an information window (device or
// user) ask of their window: the list view handler that binds them, the
// console's settings, and the "Copy key" / "Copy value" texts of the last
// selected row.
//
// User-interface thread only.
#pragma once

#include <string>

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

 protected:
  ~InformationListHost() = default;
};

}  // namespace qv
