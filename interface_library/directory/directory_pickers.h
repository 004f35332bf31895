// The directory pickers behind DialogType: the library shows no window of
// its own. It offers the directory's data (domains, containers, objects) to
// a chooser registered in the same process, and turns the chooser's answer
// into DialogType's answer.
//
// No window of the console opens a directory picker, and libpernsoll.so
// registers no chooser: RegisterDirectoryChooser is not among its exports,
// so a program that loads the library by file name cannot reach it. Through
// the export, DialogType therefore answers every kind as cancelled (below);
// the chooser seam serves code linked with the library itself (its tests,
// and a host that later draws the pickers).
//
// DialogType's answer is a 32-bit integer, so kind 2 cannot hand out the list
// text's address as a 32-bit library could: it answers 1 when objects were
// chosen and copies the list text (whole entries "[class|path|name|upn]",
// separated by ";") into `out`, at most 1,023 characters.
//
// Answers by kind (`out` is a caller buffer of 1,024 wide characters):
//   0 domain     0 chosen (the name in `out`), -1 cancelled (`out` unchanged)
//   1 container  1 chosen ("[class|path]" in `out`), 2 cancelled (`out`
//                unchanged)
//   2 objects    1 chosen (the list text in `out`), -1 cancelled (`out`
//                cleared)
//   other        -1
// and -1 for every kind while a directory connection is open.
//
// One thread uses the pickers at a time, like the rest of the directory
// state; the registered chooser is called on that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface_library/directory/ldap_connection.h"

namespace qv {

// One directory object offered or chosen. `path` is "LDAP://" + DN; `name`
// the object's cn (else its first RDN's value); `userPrincipalName` empty
// when the object has none (groups, most computers).
struct DirectoryChoice {
  std::string objectClass;
  std::string path;
  std::string name;
  std::string userPrincipalName;
};

// The directory's data for a chooser. Each call connects to the domain (as
// the directory exports would, reusing the credentials last given for it in
// this process) and answers kUnreachable or kPermission when it cannot.
class DirectoryBrowser {
 public:
  virtual ~DirectoryBrowser() = default;
  // The domains this process knows: those opened so far and those with a
  // configured URI.
  virtual std::vector<std::string> Domains() = 0;
  // Organisational units and containers of a domain's naming context.
  virtual Result<std::vector<DirectoryChoice>> Containers(const std::string& domain) = 0;
  // Users, groups, contacts and computers of a domain.
  virtual Result<std::vector<DirectoryChoice>> Objects(const std::string& domain) = 0;
};

// What the console registers. Each method answers nullopt for "cancelled".
class DirectoryChooser {
 public:
  virtual ~DirectoryChooser() = default;
  virtual std::optional<std::string> ChooseDomain(DirectoryBrowser& browser) = 0;
  virtual std::optional<DirectoryChoice> ChooseContainer(DirectoryBrowser& browser) = 0;
  virtual std::optional<std::vector<DirectoryChoice>> ChooseObjects(DirectoryBrowser& browser) = 0;
};

// Registers the chooser (null: none). The chooser stays the caller's.
void RegisterDirectoryChooser(DirectoryChooser* chooser);
DirectoryChooser* RegisteredDirectoryChooser();

// "[class|path|name|upn]" entries joined by ";".
std::u16string DirectoryChoiceListText(const std::vector<DirectoryChoice>& choices);

// Runs picker `kind` with the registered chooser over `browser` (see above).
// `listText` becomes the list text of kind 2.
int32_t RunDirectoryPicker(int32_t kind, char16_t* out, DirectoryBrowser& browser, std::u16string& listText);

}  // namespace qv
