// The method answers of a recorded machine: recorded machines never run a
// method; a call is answered from the answer file of its namespace folder
// ("method-answers.mof", a name no class file can have). The file is object
// text: each answer is a call pattern, an instance of "__MethodCall", followed
// by the out-parameters it answers, an instance of "__PARAMETERS":
//
//   instance of __MethodCall {
//   	__CLASS = "StdRegProv";
//   	__METHOD = "EnumKey";
//   	hDefKey = 2147483650;
//   	sSubKeyName = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
//   };
//   instance of __PARAMETERS {
//   	ReturnValue = 0;
//   	sNames = {"7-Zip", "Notepad++"};
//   };
//
// The pattern names the class and the method (both required) and, by their
// own names, the in-parameters a call must pass with those values; an
// in-parameter it does not name may hold anything, and a pattern value NULL
// stands for a parameter not passed. A call matches when its class is the
// pattern's or derives from it (Win32_Service from Win32_BaseService), the
// method is the same (names ASCII case folded) and every named in-parameter
// is equal: texts without regard to ASCII case, numbers as numbers, arrays
// element by element, each value first put into the parameter's declared
// type. The first matching answer in the file wins, so a pattern without
// in-parameters placed last is the default answer.
//
// The file is checked whole against the schema when read: a class or method
// the schema does not declare, a pattern value or out-parameter that is no
// parameter of the signature or does not fit its type, a pattern without its
// answer, is damage naming the file and the line where the answer ends.
// A RecordedMethodAnswers is a plain value, safe to read from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_object.h"
#include "interface_library/wmi/wmi_schema.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

inline constexpr std::string_view kRecordedAnswersFileName = "method-answers.mof";
inline constexpr std::string_view kRecordedCallPatternClass = "__MethodCall";

struct RecordedMethodAnswer {
  std::string className;  // the schema's spelling
  std::string method;     // the schema's spelling
  std::vector<WmiProperty> pattern;  // in-parameters, typed by the signature
  WmiObject outParameters;           // "__PARAMETERS", typed by the signature
  int line = 0;                      // where the answer ends in its file
};

class RecordedMethodAnswers {
 public:
  RecordedMethodAnswers() = default;

  static Result<RecordedMethodAnswers> Parse(std::string_view text, const std::string& source,
                                             const WmiSchema& schema = WmiSchema::Standard());
  // The answer file of a namespace folder; no answers when there is none.
  static Result<RecordedMethodAnswers> Read(FileSystem& fileSystem, const std::string& namespaceFolder,
                                            const WmiSchema& schema = WmiSchema::Standard());

  // The first answer to a call of `method` on `className` with `inParameters`
  // (null: none); null when no answer matches.
  const RecordedMethodAnswer* Find(std::string_view className, std::string_view method,
                                   const WmiObject* inParameters,
                                   const WmiSchema& schema = WmiSchema::Standard()) const;

  const std::vector<RecordedMethodAnswer>& Answers() const { return answers_; }

 private:
  std::vector<RecordedMethodAnswer> answers_;
};

}  // namespace qv
