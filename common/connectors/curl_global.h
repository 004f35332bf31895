// One-time process set-up of libcurl for the connectors that use it.
//
// libcurl's global initialisation must run once before any transfer and must
// not race with another thread's; EnsureCurlReady runs it exactly once (later
// calls wait for the first to finish) and answers whether it succeeded. Safe
// to call from any thread.
#pragma once

namespace qv {

bool EnsureCurlReady();

}  // namespace qv
