#include "interface_library/requests/com_state.h"

#include <atomic>

namespace qv {

namespace {

struct ThreadCom {
  int32_t count = 0;
  ComApartment apartment = ComApartment::kNone;
};

thread_local ThreadCom t_com;
std::atomic<bool> g_securitySet{false};

}  // namespace

int32_t CoInitializeEx(ComApartment apartment) {
  if (apartment == ComApartment::kNone) apartment = ComApartment::kMultiThreaded;
  if (t_com.count == 0) {
    t_com.count = 1;
    t_com.apartment = apartment;
    return kSOk;
  }
  if (t_com.apartment != apartment) return kRpcEChangedMode;
  ++t_com.count;
  return kSFalse;
}

void CoUninitialize() {
  if (t_com.count == 0) return;
  if (--t_com.count == 0) t_com.apartment = ComApartment::kNone;
}

int32_t CoInitializeSecurity() { return g_securitySet.exchange(true) ? kRpcETooLate : kSOk; }

int32_t ComInitialisationCount() { return t_com.count; }

ComApartment ComThreadApartment() { return t_com.apartment; }

}  // namespace qv
