// Texts around a field's room, in bytes of UTF-8, for the editors' length
// tests: at the room in ASCII and in letters of two and three bytes, one
// byte past it, and a three-byte letter straddling its end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv::test {

// "Zoë東京": five letters, ten bytes.
inline const std::string kZoe = "Zo\xC3\xAB\xE6\x9D\xB1\xE4\xBA\xAC";
inline const std::string kTokyoEast = "\xE6\x9D\xB1";  // "東", three bytes

struct RoomText {
  const char* what;
  std::string text;
  bool fits;
};

inline std::vector<RoomText> TextsAround(std::size_t room) {
  const auto letters = [](std::size_t bytes) {
    std::string text;
    while (text.size() + kZoe.size() <= bytes) text += kZoe;
    return text + std::string(bytes - text.size(), 'a');
  };
  return {
      {"ASCII at the room", std::string(room, 'a'), true},
      {"Zoë東京 ending on the room", letters(room), true},
      {"one byte past the room", std::string(room + 1, 'a'), false},
      {"a letter straddling the end", letters(room - 1) + kTokyoEast, false},
  };
}

}  // namespace qv::test
