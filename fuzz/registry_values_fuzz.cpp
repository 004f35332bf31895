// A registry values file made of the input, decoded as the registry store
// reads a key's ".values" file. A file that decodes must come back
// unchanged through the store's own encoding: a value that the writer
// cannot express would change or vanish at the next update of its key.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry_values.h"

namespace {

bool Same(const qv::RegistryValue& a, const qv::RegistryValue& b) {
  // A date-time that is not a number writes as "nan" and reads back as a
  // not-a-number of its own bits.
  if (a.type == qv::RegistryValueType::kDateTime && b.type == a.type && std::isnan(a.dateTime) &&
      std::isnan(b.dateTime)) {
    return true;
  }
  return a == b;
}

[[noreturn]] void Mismatch(const std::string& what, const std::string& encoded) {
  std::fprintf(stderr, "values file round trip: %s\nre-encoded file:\n%s\n", what.c_str(), encoded.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qv::RegistryValues values;
  std::string error;
  if (!qv::DecodeRegistryValues(text, values, error)) return 0;

  const std::string encoded = qv::EncodeRegistryValues(values);
  qv::RegistryValues again;
  if (!qv::DecodeRegistryValues(encoded, again, error)) Mismatch("the encoding does not decode: " + error, encoded);
  if (again.Size() != values.Size()) Mismatch("the number of values differs", encoded);
  for (size_t i = 0; i < values.Size(); ++i) {
    const auto& [name, value] = values.Entries()[i];
    const auto& [nameAgain, valueAgain] = again.Entries()[i];
    if (name != nameAgain || !Same(value, valueAgain)) Mismatch("value \"" + name + "\" differs", encoded);
  }
  return 0;
}
