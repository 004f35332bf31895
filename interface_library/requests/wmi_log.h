// The running log of a WMI session or namespace connection: notes appended
// one after the other, each ending in ".\n", which the requests copy into
// the records they return (QueryWMI's log, the audit's result text).
//
// Three ways to note: a text ("text.\n"), a text with a code
// ("text (code).\n", the code in signed decimal), and a failing HRESULT
// (the error text of hresult_text.h in the connection logs' form). Notes
// never hold a password: callers note user names and paths only.
//
// A log belongs to its session or connection and is used by one thread at a
// time. Appending may throw std::bad_alloc; the log then keeps what it held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

class WmiLog {
 public:
  // Appends `text` and ".\n".
  void Note(std::string_view text);
  // Appends `text`, " (", `code` in signed decimal and ").\n".
  void NoteCode(std::string_view text, int32_t code);
  // Appends the error text of `hr`: a text of the fixed table as Note does,
  // any other as NoteCode does with the code.
  void NoteError(int32_t hr);
  // Appends the notes of `other`, as they stand.
  void Append(const WmiLog& other) { text_ += other.text_; }

  // What the log holds (UTF-8).
  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace qv
