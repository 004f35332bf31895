// qvdiag scramble: checks that a password survives the password block of the
// security logins (scrambled and read back). It never prints the password or
// the block. TEXT "-" reads the password from the first line of standard
// input, which keeps it out of the process list.
#include <iostream>
#include <string>

#include "common/base/fixed_text.h"
#include "common/base/password_scrambler.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

int Scramble(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string text = reader.Positional("TEXT");
  reader.Done();
  if (text == "-") {
    text.clear();
    std::getline(std::cin, text);
    if (!text.empty() && text.back() == '\r') text.pop_back();
  }
  const std::u16string password = qv::Utf8ToUtf16(text);
  qv::PasswordBlock block{};
  if (!qv::ScramblePassword(password, block)) {
    std::cerr << "qvdiag scramble: the password has " << password.size() << " UTF-16 characters; at most "
              << qv::kMaxScrambledPasswordLength << " fit into a password block\n";
    return 1;
  }
  const bool same = qv::UnscramblePassword(block) == password;
  qvdiag::FieldLine().Add("roundtrip", (same ? "ok" : "failed")).Add("length", password.size()).Print();
  return same ? 0 : 1;
}

QVDIAG_COMMAND("scramble", "TEXT|-", Scramble);

}  // namespace
