// The connect-as logic: which logins are offered, what a choice puts into the
// fields (nothing for "None (Run as)", a vanished login or no model), and the
// status text of the user.
#include "console/tools/connect_as.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/base/choice_list.h"
#include "common/model/engine_data.h"
#include "common/records/security_object.h"

namespace qv {
namespace {

void AddLogin(EngineData& model, int32_t id, const char* user, const char* password, uint32_t flags) {
  auto login = std::make_unique<SecurityObject>(id);
  login->SetUserNameUtf8(user);
  login->SetPasswordUtf8(password);
  login->flags = flags;
  model.AddLogin(std::move(login));
}

TEST(ConnectAs, LoginsOfferedAndTheirCredentials) {
  EngineData model;
  AddLogin(model, 1, "CORP\\anna", "s3cret", 0);
  AddLogin(model, 2, "old", "gone", kLoginDeleted);
  AddLogin(model, 3, "snmp-only", "x", kLoginNotForWmi | kLoginNotForSmtp);
  AddLogin(model, 4, "J\xc3\xb8rgen", "p\xc3\xa6ss", 0);

  VectorChoiceList list;
  FillConnectAsLogins(&model, list);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.TextAt(0), "None (Run as)");
  EXPECT_EQ(list.SelectedIndex(), 0);
  // Every use is asked, so a login for SNMP alone is offered too; the
  // deleted one is not.
  EXPECT_EQ(list.ValueAt(1), 1);
  EXPECT_EQ(list.ValueAt(2), 3);
  EXPECT_EQ(list.ValueAt(3), 4);

  const struct {
    const char* what;
    const EngineData* model;
    int64_t id;
    bool found;
    const char* user;
    const char* password;
  } cases[] = {
      {"a login", &model, 1, true, "CORP\\anna", "s3cret"},
      {"wide text converted", &model, 4, true, "J\xc3\xb8rgen", "p\xc3\xa6ss"},
      {"None (Run as)", &model, kLoginNoneChoice, false, "", ""},
      {"deleted", &model, 2, false, "", ""},
      {"never there", &model, 99, false, "", ""},
      {"no model", nullptr, 1, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = ConnectAsLoginCredentials(c.model, c.id);
    ASSERT_EQ(got.has_value(), c.found);
    if (!got) continue;
    EXPECT_EQ(got->userName, c.user);
    EXPECT_EQ(got->password, c.password);
  }
}

TEST(ConnectAs, WithoutAModelOnlyNoneIsOffered) {
  VectorChoiceList list;
  list.AddItem("stale", 7);
  FillConnectAsLogins(nullptr, list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.TextAt(0), "None (Run as)");
  EXPECT_EQ(list.SelectedIndex(), 0);
}

TEST(ConnectAs, UserText) {
  EXPECT_EQ(ConnectAsUserText(""), "<Default user>");
  EXPECT_EQ(ConnectAsUserText("CORP\\anna"), "CORP\\anna");
}

}  // namespace
}  // namespace qv
