#include "console/framework/menu_mnemonics.h"

#include <cctype>
#include <functional>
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
  // The others choose among their free characters: the letters that begin
  // a word first, then any letter or digit, in the caption's order.
  struct Choice {
    size_t caption;
    std::string plain;
    std::vector<size_t> places;  // indices into plain, best first
    size_t chosen = std::string::npos;
  };
  std::vector<Choice> open;
  for (size_t i = 0; i < captions.size(); ++i) {
    if (keyed[i] || captions[i].empty()) continue;
    Choice choice{i, WithoutMnemonic(captions[i]), {}};
    std::set<char> listed;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t c = 0; c < choice.plain.size(); ++c) {
        const char key = KeyCharacter(choice.plain[c]);
        const bool wordStart = c == 0 || KeyCharacter(choice.plain[c - 1]) == '\0';
        if (key == '\0' || used.count(key) != 0 || (pass == 0 && !wordStart) || !listed.insert(key).second) continue;
        choice.places.push_back(c);
      }
    }
    open.push_back(std::move(choice));
  }
  // Each caption in turn takes its best free key; where all of its keys are
  // held, a caption before it moves to another of its own keys when that
  // frees one (augmenting paths), so as many captions as possible get one.
  std::vector<int> holder(128, -1);  // key -> index into open
  const auto keyAt = [&open](size_t item, size_t place) {
    return static_cast<unsigned char>(KeyCharacter(open[item].plain[place]));
  };
  std::vector<bool> visited;
  std::function<bool(size_t)> take = [&](size_t item) -> bool {
    // A free key first, so no caption moves while one is free.
    for (const size_t place : open[item].places) {
      const unsigned char key = keyAt(item, place);
      if (holder[key] >= 0) continue;
      holder[key] = static_cast<int>(item);
      open[item].chosen = place;
      return true;
    }
    for (const size_t place : open[item].places) {
      const unsigned char key = keyAt(item, place);
      if (visited[key]) continue;
      visited[key] = true;
      if (take(static_cast<size_t>(holder[key]))) {
        holder[key] = static_cast<int>(item);
        open[item].chosen = place;
        return true;
      }
    }
    return false;
  };
  for (size_t item = 0; item < open.size(); ++item) {
    visited.assign(128, false);
    take(item);
  }
  // A caption none of whose characters is free shows a free key behind it,
  // "TCP Ports (&U)"; only when none is left at all it has no key.
  std::string spare;
  for (char c = 'a'; c <= 'z'; ++c) spare += c;
  for (char c = '0'; c <= '9'; ++c) spare += c;
  for (const Choice& choice : open) {
    if (choice.chosen != std::string::npos) {
      out[choice.caption] = MarkAt(choice.plain, choice.chosen);
      continue;
    }
    out[choice.caption] = EscapeMnemonics(choice.plain);
    for (const char key : spare) {
      const auto index = static_cast<unsigned char>(key);
      if (used.count(key) != 0 || holder[index] >= 0) continue;
      holder[index] = static_cast<int>(open.size());  // taken by this caption
      out[choice.caption] += std::string(" (&") + static_cast<char>(std::toupper(index)) + ")";
      break;
    }
  }
  return out;
}

}  // namespace qv
