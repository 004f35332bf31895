// The registry export file: every key below a key of a registry store with
// its values, in the text form of a Windows registry export ("Windows
// Registry Editor Version 5.00", one "[HKEY_LOCAL_MACHINE\..." section a key,
// one "name"=data line a value, CR LF line ends). docs/registry_store.md
// describes the form; the daily backup keeps one beside the database copy.
//
// Pure functions over a store; safe to call from any thread (the store's
// readers take no lock and see each key's values whole).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/registry_values.h"

namespace qv {

// The data part of one value line: "text" (quotes and backslashes escaped),
// dword:xxxxxxxx, hex(b):.. (64-bit), hex:.. (binary; a date-time as its
// 8-byte double, the registry's date-time form), hex(1):.. (a string with
// control characters, as UTF-16LE).
std::string RegistryExportData(const RegistryValue& value);

// The export text of `key` (a path from the root, e.g. "\Software\KX
// Software") and every key below it, keys in name order. False, with
// `error`, when the key does not exist or a values file cannot be read.
bool RenderRegistryExport(const std::filesystem::path& root, std::string_view key, std::string& text,
                          std::string& error);

}  // namespace qv
