// BusyCountToken: one count of the main window's busy counter, held by a
// console window. While the counter is above 0 the main window mounts no
// other database and shows "Information {Busy}", so a count that is never
// given back keeps the console busy until it restarts. The token takes its
// count once ({0, 1000}) and gives it back once ({0, 1001}), however often
// either is asked for.
//
// Both orders go into the main window's record, never into the window's
// own: the registry retires a closing window's record with whatever waits
// in it, so a give-back posted as the window ends would be lost there, and
// with both orders in one record the counter sees them in posting order (a
// take waiting in a retired record must not be lost while its give-back
// runs, which would lower another window's count).
//
// The token does not post from its destructor (the record may be gone by
// then): its holder releases it while the registry lives (TovaWindowBase
// does so when the window closes or is disposed of).
//
// User-interface thread only.
#pragma once

#include <cstdint>

namespace qv {

class TovaOrder;

class BusyCountToken {
 public:
  static constexpr int32_t kRaise = 1000;
  static constexpr int32_t kLower = 1001;

  // `record` receives the two orders (the main window's); not owned. Null:
  // the token still counts but posts nothing.
  explicit BusyCountToken(TovaOrder* record) : record_(record) {}
  BusyCountToken(const BusyCountToken&) = delete;
  BusyCountToken& operator=(const BusyCountToken&) = delete;

  // Posts {0, 1000} unless the count is held; whether it was taken now.
  bool Take();
  // Posts {0, 1001} when the count is held; whether it was given back now.
  bool Release();
  bool Held() const { return held_; }

 private:
  TovaOrder* record_;
  bool held_ = false;
};

}  // namespace qv
