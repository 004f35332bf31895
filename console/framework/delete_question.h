// The question asked before a record is deleted names the record: its name
// on a line of its own, an empty line, then the question (the port editor's
// question has that shape). The box then says which record goes whatever
// the window shows behind it, so a wrong row cannot be deleted unseen.
//
// A pure function. Safe on any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// `name` above `question`; the question alone when there is no name.
std::string DeleteQuestion(std::string_view name, std::string_view question);

}  // namespace qv
