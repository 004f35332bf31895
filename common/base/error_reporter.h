// ErrorReporter: where the shared core reports an error that a person must
// see. The console shows it in a message box; the engine, a service without
// a screen, writes it to its log. Code that has no reporter set reports
// nothing, and every such error is also answered as a code to the caller.
//
// Implementations decide their own thread-safety; the model calls its
// reporter from the thread that uses the model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

class ErrorReporter {
 public:
  virtual ~ErrorReporter() = default;
  // One error, as a complete sentence for the user or the log.
  virtual void ReportError(std::string_view text) = 0;
};

// Keeps the reported texts (tests, and callers that show them later).
class CollectingErrorReporter : public ErrorReporter {
 public:
  void ReportError(std::string_view text) override { texts_.emplace_back(text); }
  const std::vector<std::string>& Texts() const { return texts_; }
  void Clear() { texts_.clear(); }

 private:
  std::vector<std::string> texts_;
};

}  // namespace qv
