// The login test as the settings window's dialog runs it, for qvdiag's
// login-test with --db: the dialog's setup and status lines, then the
// result.
#pragma once

#include <string>

namespace qvdiag {

// Prints "line=" per setup and status line, then "result= message=";
// exit 0 when the test succeeded, 1 otherwise.
int DialogLoginTest(const std::string& kind, const std::string& host, const std::string& database, int loginId);

}  // namespace qvdiag
