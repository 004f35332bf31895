// A recorded class file made of the input, read as the recorded machines'
// files are read (typed through the standard schema). What reads must come
// back through the renderer: its text reads again and renders to the same
// text, so that what a provider answers is always what the next reader can
// take.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interface_library/wmi/wmi_object_text_reader.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"

namespace {

std::string Render(const std::vector<qv::WmiObject>& objects) {
  std::string text;
  for (const qv::WmiObject& object : objects) text += qv::RenderWmiObjectText(object) + "\n";
  return text;
}

[[noreturn]] void Mismatch(const std::string& what, const std::string& text) {
  std::fprintf(stderr, "object text round trip: %s\nrendered text:\n%s\n", what.c_str(), text.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  qv::WmiReadLimits limits;
  limits.maxTextBytes = 4096;
  limits.maxArrayElements = 256;
  const auto objects = qv::ReadWmiObjectText(input, "fuzz.mof", qv::WmiSchema::Standard(), limits);
  if (!objects) return 0;
  const std::string rendered = Render(*objects);
  const auto again = qv::ReadWmiObjectText(rendered, "rendered.mof", qv::WmiSchema::Standard(), limits);
  if (!again) Mismatch("the rendered text does not read: " + again.GetStatus().Text(), rendered);
  if (again->size() != objects->size()) Mismatch("the number of objects differs", rendered);
  if (Render(*again) != rendered) Mismatch("the text changes when read and rendered again", rendered);
  return 0;
}
