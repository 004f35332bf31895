// The logic of the connect-as dialog, apart from its widgets: the
// credentials a window's remote WMI jobs connect with, the run-as choices the
// dialog offers, what choosing one of them puts into the fields, and the
// status text that names the user.
//
// The credentials are held in memory only, by the window that asked for them,
// for its lifetime; nothing here writes the password anywhere.
//
// Plain functions over the model; user-interface thread only (the model is
// the console's mounted one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

class ChoiceList;
class EngineData;

// The user name and password of a window's remote jobs; an empty user name
// means the console's own account.
struct ConnectAsCredentials {
  std::string userName;
  std::string password;
};

// The status text for the user: the name, or "<Default user>" when empty.
std::string ConnectAsUserText(const std::string& userName);

// Fills `list` with "None (Run as)" (selected) and the logins of the model
// that serve any use; only "None (Run as)" without a model.
void FillConnectAsLogins(const EngineData* model, ChoiceList& list);

// The credentials of the login with `id`; nullopt for "None (Run as)", a
// login that is gone (after a new mount, say) or no model, so the fields
// stay as they are.
std::optional<ConnectAsCredentials> ConnectAsLoginCredentials(const EngineData* model, std::int64_t id);

}  // namespace qv
