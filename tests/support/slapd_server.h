// A real slapd for tests, on 127.0.0.1 and a free TCP port.
//
// Start() writes a throw-away cn=config into a temporary folder with
// `slapadd -n 0` (the back-end is loaded as a module, as Debian builds it),
// loads the directory's entries with `slapadd -n 1`, runs slapd in the
// foreground and waits until a search answers. Stop() (also run by the
// destructor) ends the process by its id, waits until it is gone and removes
// the folder. slapd also ends when the thread that started it ends (a test
// that aborts leaves no server behind). The package's own slapd and its
// configuration are never used.
//
// The directory (suffix kSuffix, domain "example.test"):
// - a test schema with directory-style classes (user, computer, group and a
//   class for the mail-organisation categories) and their attributes
//   (sAMAccountName, userPrincipalName, objectCategory, memberOf,
//   userAccountControl, the six file-time dates, badPwdCount, ...);
// - StartTLS with a throw-away certificate for 127.0.0.1 (CaFile() is the
//   file a client trusts);
// - a size limit (kSizeLimit) below the number of persons that only a paged
//   search passes (size.prtotal=unlimited); the root DN is not bound by it,
//   so tests bind as kBindUserDn;
// - the named entries below and `generatedPersons` generated persons
//   "cn=Person NNNNN,ou=Generated" (sAMAccountName "pNNNNN").
//
// Needs no library of the tree, so tests and benchmarks can use it alike.
// One thread uses an object.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qv::test {

class SlapdServer {
 public:
  struct Options {
    int generatedPersons = 10000;
    // Without the computer PC1: a directory that holds no computer object.
    bool computers = true;
    // More entries in LDIF, "SUFFIX" standing for kSuffix.
    std::string extraEntries;
  };

  static constexpr const char* kDomain = "example.test";
  static constexpr const char* kSuffix = "dc=example,dc=test";
  static constexpr const char* kRootDn = "cn=admin,dc=example,dc=test";
  static constexpr int kSizeLimit = 500;
  // Alice: the user the tests bind as; two telephone numbers, two groups.
  static constexpr const char* kBindUserDn = "cn=Alice Admin,ou=People,dc=example,dc=test";
  static constexpr const char* kBindUser = "alice";
  static constexpr const char* kPassword = "Wonder-land7";
  // Bob: disabled and locked, one telephone number, no mail.
  static constexpr const char* kBobDn = "cn=Bob Blocked,ou=People,dc=example,dc=test";
  // Carol: no telephone number, no groups.
  static constexpr const char* kCarolDn = "cn=Carol Plain,ou=People,dc=example,dc=test";
  static constexpr const char* kComputerDn = "cn=PC1,ou=Computers,dc=example,dc=test";
  // The persons the fixture holds besides the generated ones (the three
  // named users).
  static constexpr int kNamedPersons = 3;

  SlapdServer();
  explicit SlapdServer(Options options);
  ~SlapdServer();
  SlapdServer(const SlapdServer&) = delete;
  SlapdServer& operator=(const SlapdServer&) = delete;

  // False with a reason (including the end of slapd's output) when the
  // directory does not come up.
  bool Start(std::string* error = nullptr);
  // A started server for a test suite to share (its SetUpTestSuite keeps it
  // and its TearDownTestSuite deletes it), or null with the reason in
  // `error`, so that each test of the suite fails with that reason.
  static SlapdServer* StartShared(Options options, std::string* error);
  void Stop();

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  int Port() const { return port_; }
  // "ldap://127.0.0.1:<port>".
  std::string Uri() const;
  // The certificate of the server's StartTLS, for a client's CA file.
  std::filesystem::path CaFile() const;
  // Another self-signed certificate that did not sign the server's.
  std::filesystem::path WrongCaFile() const;
  const std::filesystem::path& Folder() const { return folder_; }
  const Options& Settings() const { return options_; }
  int Persons() const { return options_.generatedPersons + kNamedPersons; }

  // Whether slapd, slapadd, ldapsearch and openssl are installed.
  static bool Available();

 private:
  bool StartOnce(std::string* error);
  bool WaitUntilAnswering(int timeoutMs);
  std::string LogTail() const;

  Options options_;
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace qv::test
