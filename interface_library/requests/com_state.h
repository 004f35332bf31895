// The COM state that the interface library's notes and state bits depend on.
//
// Linux has no COM. The library keeps only what its callers can observe: per
// thread, how often COM was initialised and in which apartment model; per
// process, whether the call security was set. The answers are COM's own codes
// so that the request and session logic (S_FALSE: "already initialised";
// RPC_E_CHANGED_MODE; RPC_E_TOO_LATE: "security already set") reads as it
// would over COM. Nothing else of COM is emulated.
//
// Thread-safety: the per-thread state belongs to the calling thread; the
// process-wide security flag is atomic. Every function may be called from
// any thread.
#pragma once

#include <cstdint>

#include "interface_library/wmi/wmi_hresult.h"

namespace qv {

enum class ComApartment { kNone, kMultiThreaded, kApartmentThreaded };

// Initialises COM on the calling thread. kSOk for the first initialisation;
// kSFalse when the thread is initialised in the same model already (the count
// still goes up, so every successful call needs its CoUninitialize);
// kRpcEChangedMode when it is initialised in the other model (nothing
// changes). kNone asks for COM's default, the multi-threaded model.
int32_t CoInitializeEx(ComApartment apartment);

// Undoes one successful initialisation of the calling thread; the last one
// leaves the thread without an apartment. Nothing happens on a thread that is
// not initialised.
void CoUninitialize();

// The process's call security: kSOk the first time, kRpcETooLate ever after.
int32_t CoInitializeSecurity();

// The calling thread's count of initialisations still to undo, and its model
// (kNone at a count of 0).
int32_t ComInitialisationCount();
ComApartment ComThreadApartment();

}  // namespace qv
