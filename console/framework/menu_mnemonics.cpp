#include "console/framework/menu_mnemonics.h"

#include <cctype>
#include <set>

namespace qv {
namespace {

char KeyCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 && u < 0x80 ? static_cast<char>(std::tolower(u)) : '\0';
}

// The index in `caption` of its key's character; npos when none.
size_t MnemonicIndex(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;  // a plain "&"
      continue;
    }
    return i + 1;
  }
  return std::string_view::npos;
}

// The caption with a key mark before the character at `index` of its plain
// text (the caption without any mark).
std::string MarkAt(const std::string& plain, size_t index) {
  std::string out;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i == index) out += '&';
    out += plain[i] == '&' ? std::string("&&") : std::string(1, plain[i]);
  }
  return out;
}

}  // namespace

char MnemonicOf(std::string_view caption) {
  const size_t index = MnemonicIndex(caption);
  return index == std::string_view::npos ? '\0' : KeyCharacter(caption[index]);
}

std::string WithoutMnemonic(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

std::string WithKeyOf(std::string_view keyed, std::string_view plain) {
  const char key = MnemonicOf(keyed);
  const std::string text(plain);
  for (size_t i = 0; key != '\0' && i < text.size(); ++i) {
    if (KeyCharacter(text[i]) == key) return MarkAt(text, i);
  }
  return EscapeMnemonics(text);
}

std::string EscapeMnemonics(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

std::vector<std::string> WithMnemonics(const std::vector<std::string>& captions) {
  std::vector<std::string> out = captions;
  std::set<char> used;
  std::vector<bool> keyed(captions.size(), false);
  // The keys the captions bring, first come first kept.
  for (size_t i = 0; i < captions.size(); ++i) {
    const char key = MnemonicOf(captions[i]);
    if (key != '\0' && used.insert(key).second) keyed[i] = true;
  }
  for (size_t i = 0; i < captions.size(); ++i) {
    if (keyed[i] || captions[i].empty()) continue;
    const std::string plain = WithoutMnemonic(captions[i]);
    size_t chosen = std::string::npos;
    // A free letter that begins a word, then any free letter or digit.
    for (int pass = 0; pass < 2 && chosen == std::string::npos; ++pass) {
      for (size_t c = 0; c < plain.size(); ++c) {
        const char key = KeyCharacter(plain[c]);
        const bool wordStart = c == 0 || KeyCharacter(plain[c - 1]) == '\0';
        if (key == '\0' || used.count(key) != 0 || (pass == 0 && !wordStart)) continue;
        chosen = c;
        used.insert(key);
        break;
      }
    }
    // Without a free character the caption shows plainly, without a key.
    out[i] = chosen == std::string::npos ? EscapeMnemonics(plain) : MarkAt(plain, chosen);
  }
  return out;
}

}  // namespace qv
