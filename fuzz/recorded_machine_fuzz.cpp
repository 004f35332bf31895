// The two files of a recorded machine that have a syntax of their own: the
// machine file and the method answers, both made of the input. What reads
// must hold its promises: a login has a user, the row delay is in range,
// and each answer's out-parameters render to an object text that reads
// back to the same objects.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interface_library/providers/recorded_machine_file.h"
#include "interface_library/providers/recorded_method_answers.h"
#include "interface_library/wmi/wmi_object_text_reader.h"
#include "interface_library/wmi/wmi_object_text_renderer.h"

namespace {

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "recorded machine files: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto machine = qv::ParseRecordedMachineFile(input, "machine.conf");
  if (machine) {
    if (machine->login && machine->login->user.empty()) Broken("a login without a user");
    if (machine->rowDelay.count() < 0 || machine->rowDelay.count() > qv::kRecordedMaxRowDelayMs) {
      Broken("a row delay out of range");
    }
  }

  const auto answers = qv::RecordedMethodAnswers::Parse(input, "method-answers.mof");
  if (!answers) return 0;
  for (const qv::RecordedMethodAnswer& answer : answers->Answers()) {
    const std::string text = qv::RenderWmiObjectText(answer.outParameters);
    const auto again = qv::ReadWmiObjectText(text, "rendered.mof");
    if (!again || again->size() != 1) Broken("out-parameters that do not read back:\n" + text);
    if (qv::RenderWmiObjectText(again->front()) != text) Broken("out-parameters that change when read:\n" + text);
    if (!answers->Find(answer.className, answer.method, nullptr) && answer.pattern.empty()) {
      Broken("an answer without a pattern that matches no call");
    }
  }
  return 0;
}
