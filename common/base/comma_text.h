// Comma texts: a list of items in one line, as the records keep small lists
// (a process response's program, start folder and parameters). Items are
// separated by commas; an item that holds a blank, a control character, a
// comma or a double quote is written in double quotes with inner quotes
// doubled. When reading, blanks around items are skipped and an unquoted item
// also ends at a blank.
//
// Stateless; safe to call from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

std::vector<std::string> ParseCommaText(std::string_view text);
std::string ComposeCommaText(const std::vector<std::string>& items);

}  // namespace qv
