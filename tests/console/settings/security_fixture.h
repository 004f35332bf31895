// A mounted database for the tests of the logins, the name lists and the
// mail and online pages: the tool windows' database (device pc-01, user
// anna, every console allowed to commit) with logins and the service
// settings loaded, so that this console may change the database; the commit
// records it appended are read back.
#pragma once

#include <cstring>
#include <string>

#include "common/records/monitor_object.h"
#include "common/records/security_object.h"
#include "tests/console/tools/tools_fixture.h"

namespace qv::test {

inline SecurityObject MakeLogin(std::int32_t id, const std::string& user, const std::string& password,
                                const std::string& description = "", std::uint32_t flags = 0) {
  SecurityObject login(id);
  login.SetUserNameUtf8(user);
  if (!password.empty()) login.SetPasswordUtf8(password);
  login.SetDescription(description);
  login.flags = flags;
  return login;
}

class SecurityFixture : public ToolsFixture {
 protected:
  // Mounts with the service settings read: a console that may commit.
  void MountWritable() {
    MountDatabase();
    LoadServiceSettings();
    ASSERT_FALSE(settings->IsChangeDenied());
  }

  std::vector<CommitSeen> CommitsOf(std::string_view kind) {
    std::vector<CommitSeen> seen;
    for (CommitSeen& c : Commits()) {
      if (c.kind == kind) seen.push_back(std::move(c));
    }
    return seen;
  }

  static SecurityObject LoginOf(const CommitSeen& commit) {
    SecurityObject login;
    EXPECT_TRUE(SecurityObject::FromBytes(commit.payload, login));
    return login;
  }
};

}  // namespace qv::test
