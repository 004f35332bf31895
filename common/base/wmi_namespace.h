// The namespace path of a WMI query: where on a machine it runs. Users,
// monitors and monitor files give the namespace below the machine's root
// ("cimv2", "default"), as the WMI browser's field asks for it, or whole
// ("root\cimv2", as the shipped templates store it). One rule serves the
// engine's WMI monitors, the WMI browser and the monitor test: a namespace
// that already starts with the root ("root", "root\...", "root/...", any
// letter case) is taken as it is, any other is put below "root\". Putting
// "root\" before a whole namespace gives "root\root\cimv2", which no
// machine has.
//
// Stateless functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// The namespace from the machine's root: "cimv2" -> "root\cimv2";
// "root\cimv2" and "ROOT/default" as they are.
std::string WmiRootNamespace(std::string_view name);

// The path the interface library connects to: "\\" + host + "\" + the
// namespace from the root ("\\srv\root\cimv2").
std::string WmiNamespacePath(std::string_view host, std::string_view name);

}  // namespace qv
