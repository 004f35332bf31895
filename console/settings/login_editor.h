// The login editor's rules ("Security editor"), without widgets: filling
// the form from a login, the checks of "Save", and the save and delete of
// one login, each committed whole as a "_Login" record and made in the
// console's model at the same moment so that the page shows it at once.
//
// The stored password never leaves its scrambled block to be shown: an
// existing login's password edits start empty, marked "(unchanged)", and
// both left empty keep the block as it is, as does a password typed as the
// login holds it or as the editor read it (scrambled again it would be
// other bytes, a change of its own). A typed password must match its
// confirmation; a new login needs one. The form's password texts are
// overwritten before they are released (WipeText), after every save and
// when the editor goes.
//
// A new login takes the id after the model's shared record counter
// (store.highestRecordId, also used by nodes and domains), which is raised
// first; the engine's applier accepts a new login only under that id.
//
// One thread (the user-interface thread), like the model.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class ClientSetupData;
class EngineData;
struct SecurityObject;

inline constexpr const char* kPasswordUnchangedText = "(unchanged)";
inline constexpr const char* kLoginNoUserText = "Please enter a valid username";
inline constexpr const char* kLoginNoPasswordText = "Please enter a valid password";
inline constexpr const char* kLoginPasswordsDifferText = "The password and the confirmed password are not equal";
inline constexpr const char* kLoginPasswordTooLongText = "The password is longer than 96 characters";
inline constexpr const char* kLoginVanishedText = "Could not complete modification of the security object";
inline constexpr const char* kLoginDeleteQuestion = "Please confirm that you want to delete this login";
// The edits' limits (characters).
inline constexpr int kLoginUserNameMaxLength = 127;
inline constexpr int kLoginPasswordEditMaxLength = 96;

// Overwrites the text's characters before emptying it.
void WipeText(std::string& text);
void WipeText(std::u16string& text);

// The editor's controls: the three Use boxes in their usable sense (checked
// = the login serves that use).
struct LoginForm {
  std::string userName;
  std::string password;
  std::string confirmation;
  std::string description;
  bool useWmi = true;
  bool useSnmp = true;
  bool useSmtp = true;
  bool disabled = false;
};

struct LoginSave {
  bool saved = false;
  std::string refusal;  // the error box's text; empty when saved
  std::int32_t id = 0;  // the login saved
  int commit = 0;       // ClientSetupData::Commit's answer
};

class LoginEditor {
 public:
  // Fills the form (ShowLogin): from the login of `id` when it exists,
  // else an empty form for a new login.
  LoginEditor(ClientSetupData& settings, std::optional<std::int32_t> id);
  ~LoginEditor();
  LoginEditor(const LoginEditor&) = delete;
  LoginEditor& operator=(const LoginEditor&) = delete;

  LoginForm& Form() { return form_; }
  // Whether an existing login is edited (its id is kept).
  bool Existing() const { return id_.has_value(); }
  std::optional<std::int32_t> Id() const { return id_; }
  // "Update" for an existing login, else "Save".
  std::string SaveCaption() const;
  // The placeholder of both password edits: "(unchanged)" for an existing
  // login, else empty.
  std::string PasswordPlaceholder() const;

  // "Save": the checks, then the save. On a refusal nothing is sent and the
  // dialog stays open. The password texts of the form are wiped either way.
  LoginSave Save();

 private:
  // The typed password is the one `login` holds, or the one the editor
  // read (whose block `login` then takes): nothing to scramble.
  bool KeepsStoredPassword(SecurityObject& login) const;

  ClientSetupData& settings_;
  std::optional<std::int32_t> id_;
  LoginForm form_;
  // The login as the form was filled from it: the save marks only the
  // fields the form changed, so a change another console made meanwhile
  // stays (commit_field_mark.h).
  std::unique_ptr<SecurityObject> read_;
};

// Copies the form's description (16 bytes, cut on a character boundary),
// user name and use bits into the login; bit 31 is left as it is.
void StoreLoginForm(const LoginForm& form, SecurityObject& login);

struct LoginDelete {
  int uses = 0;          // references to the login; nothing is deleted unless 0
  bool deleted = false;
  int commit = 0;        // the "_Login" record's answer
};
// Deletes an unused login: sets its deleted bit, commits the record and
// takes it out of the model's list. A login still used, or missing, stays.
LoginDelete DeleteLogin(ClientSetupData& settings, std::int32_t id);

// Every use of the login (engine defaults, nodes, monitors, responses).
int LoginUseCount(const EngineData& model, std::int32_t id);

}  // namespace qv
