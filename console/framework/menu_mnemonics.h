// The Alt+letter keys of menu captions ("&File": Alt+F). A caption marks its
// key with one "&" before the letter; "&&" stands for a plain "&".
//  - MnemonicOf: the key of a caption, lower-cased; 0 when it has none.
//  - WithMnemonics: the captions of one menu, each with a key no other of
//    them has: a caption's own key is kept unless an earlier one took it;
//    a caption without one gets the first free letter that begins one of
//    its words, else its first free letter or digit (an earlier caption
//    moves to another of its characters where that frees one); a caption
//    with no free character of its own shows a free key behind it
//    ("TCP Ports (&U)"). Empty captions (separators) stay.
//  - EscapeMnemonics: a text from outside (a device name, a path) as a
//    caption that shows it as it is: every "&" doubled.
//
// Plain texts; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

char MnemonicOf(std::string_view caption);
std::vector<std::string> WithMnemonics(const std::vector<std::string>& captions);
std::string EscapeMnemonics(std::string_view text);
// `plain` (a caption without a mark) keyed as `keyed` is: the mark before
// the first character of `plain` that is the key of `keyed` ("&Stick",
// "Unstick" -> "Un&stick"); `plain` escaped when it lacks that character.
std::string WithKeyOf(std::string_view keyed, std::string_view plain);
// The caption without its key mark ("E&xit" -> "Exit", "R&&D" -> "R&D").
std::string WithoutMnemonic(std::string_view caption);

}  // namespace qv
