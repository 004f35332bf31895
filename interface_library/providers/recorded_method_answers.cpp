#include "interface_library/providers/recorded_method_answers.h"

#include <filesystem>
#include <optional>

#include "interface_library/wmi/wmi_object_text_reader.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr std::string_view kClassKey = "__CLASS";
constexpr std::string_view kMethodKey = "__METHOD";

const WmiParameterDefinition* FindParameter(const std::vector<WmiParameterDefinition>& parameters,
                                            std::string_view name) {
  for (const WmiParameterDefinition& parameter : parameters) {
    if (AsciiEqualsIgnoringCase(parameter.name, name)) return &parameter;
  }
  return nullptr;
}

bool SameScalar(const WmiValue& a, const WmiValue& b) {
  if (a.GetKind() == WmiValue::Kind::kText && b.GetKind() == WmiValue::Kind::kText) {
    return AsciiEqualsIgnoringCase(a.AsText(), b.AsText());
  }
  return a == b;
}

// Both values are in the form of one declared type.
bool SameValue(const WmiValue& a, const WmiValue& b) {
  if (a.GetKind() == WmiValue::Kind::kArray && b.GetKind() == WmiValue::Kind::kArray) {
    if (a.AsArray().size() != b.AsArray().size()) return false;
    for (size_t n = 0; n < a.AsArray().size(); ++n) {
      if (!SameScalar(a.AsArray()[n], b.AsArray()[n])) return false;
    }
    return true;
  }
  return SameScalar(a, b);
}

// Whether `className` is `ancestor` or derives from it.
bool IsSameOrDerived(const WmiSchema& schema, std::string_view className, std::string_view ancestor) {
  const WmiClassDefinition* current = schema.Find(className);
  for (int depth = 0; current && depth < 64; ++depth) {
    if (AsciiEqualsIgnoringCase(current->Name(), ancestor)) return true;
    if (current->Superclass().empty()) return false;
    current = schema.Find(current->Superclass());
  }
  return false;
}

const std::string* TextOf(const WmiObject& object, std::string_view name) {
  const WmiValue* value = object.Get(name);
  return value && value->GetKind() == WmiValue::Kind::kText ? &value->AsText() : nullptr;
}

}  // namespace

Result<RecordedMethodAnswers> RecordedMethodAnswers::Parse(std::string_view text, const std::string& source,
                                                           const WmiSchema& schema) {
  RecordedMethodAnswers answers;
  WmiObjectTextReader reader(text, source, schema);
  while (true) {
    Result<std::optional<WmiObject>> next = reader.Next();
    if (!next) return next.GetStatus();
    if (!next->has_value()) return answers;
    // Damage is placed where the answer (or its pattern) ends.
    int line = reader.Line();
    const auto damage = [&](const std::string& reason) {
      return Status(StatusCode::kDamaged, source, "method answers, answer ending at line " + std::to_string(line))
          .WithReason(reason);
    };
    const WmiObject pattern = std::move(**next);
    if (!AsciiEqualsIgnoringCase(pattern.ClassName(), kRecordedCallPatternClass)) {
      return damage("an instance of " + std::string(kRecordedCallPatternClass) + " is expected, not of " +
                    pattern.ClassName());
    }
    const std::string* className = TextOf(pattern, kClassKey);
    const std::string* methodName = TextOf(pattern, kMethodKey);
    if (!className || !methodName) return damage("the pattern names no __CLASS or no __METHOD as a text");
    const WmiClassDefinition* definition = schema.Find(*className);
    if (!definition) return damage("the schema declares no class " + *className);
    const WmiMethodDefinition* signature = definition->FindMethod(*methodName);
    if (!signature) return damage("class " + definition->Name() + " has no method " + *methodName);

    RecordedMethodAnswer answer;
    answer.className = definition->Name();
    answer.method = signature->name;
    for (const WmiProperty& property : pattern.Properties()) {
      if (AsciiEqualsIgnoringCase(property.name, kClassKey) || AsciiEqualsIgnoringCase(property.name, kMethodKey)) {
        continue;
      }
      const WmiParameterDefinition* parameter = FindParameter(signature->inParameters, property.name);
      if (!parameter) return damage(signature->name + " has no in-parameter " + property.name);
      std::optional<WmiValue> typed = CoerceWmiValue(property.value, parameter->type, parameter->isArray);
      if (!typed) return damage("the value of " + parameter->name + " does not fit its type");
      answer.pattern.push_back(WmiProperty{parameter->name, parameter->type, parameter->isArray, std::move(*typed)});
    }

    Result<std::optional<WmiObject>> out = reader.Next();
    if (!out) return out.GetStatus();
    if (!out->has_value() || !AsciiEqualsIgnoringCase((*out)->ClassName(), kWmiParametersClass)) {
      return damage("the pattern is not followed by an instance of " + std::string(kWmiParametersClass));
    }
    line = reader.Line();
    answer.outParameters = signature->SpawnOutParameters();
    for (const WmiProperty& property : (*out)->Properties()) {
      const HResult put = answer.outParameters.Put(property.name, property.value);
      if (put == kWbemENotFound) return damage(signature->name + " has no out-parameter " + property.name);
      if (put != kWbemSNoError) return damage("the value of " + property.name + " does not fit its type");
    }
    answer.line = line;
    answers.answers_.push_back(std::move(answer));
  }
}

Result<RecordedMethodAnswers> RecordedMethodAnswers::Read(FileSystem& fileSystem, const std::string& namespaceFolder,
                                                          const WmiSchema& schema) {
  const std::string path = (std::filesystem::path(namespaceFolder) / kRecordedAnswersFileName).string();
  const WmiReadLimits limits;
  Result<std::vector<std::uint8_t>> bytes = ReadWholeFile(fileSystem, path, limits.maxFileBytes);
  if (!bytes) {
    if (bytes.GetStatus().Code() == StatusCode::kNotFound) return RecordedMethodAnswers{};
    return bytes.GetStatus();
  }
  return Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path, schema);
}

const RecordedMethodAnswer* RecordedMethodAnswers::Find(std::string_view className, std::string_view method,
                                                        const WmiObject* inParameters, const WmiSchema& schema) const {
  for (const RecordedMethodAnswer& answer : answers_) {
    if (!AsciiEqualsIgnoringCase(answer.method, method)) continue;
    if (!IsSameOrDerived(schema, className, answer.className)) continue;
    bool matches = true;
    for (const WmiProperty& expected : answer.pattern) {
      const WmiValue* given = inParameters ? inParameters->Get(expected.name) : nullptr;
      const WmiValue null;
      std::optional<WmiValue> typed = CoerceWmiValue(given ? *given : null, expected.type, expected.isArray);
      if (!typed || !SameValue(*typed, expected.value)) {
        matches = false;
        break;
      }
    }
    if (matches) return &answer;
  }
  return nullptr;
}

}  // namespace qv
