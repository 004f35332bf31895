// A real snmpd for tests, on 127.0.0.1 (and [::1]) and a free UDP port.
//
// Start() writes a throw-away configuration into a temporary folder (a
// read-only community, known system texts and, through a small pass_persist
// script, a table of `tableRows` rows by three columns under kTableOid:
// column 1 INTEGER = the row number, column 2 STRING "row-<n>", column 3
// Counter32 = 1000 x n), runs snmpd in the foreground with no MIB modules,
// and waits until the agent answers. Stop() (also run by the destructor)
// signals the process by its id and waits until it is gone.
//
// Needs no library of the tree, so tests and benchmarks can use it alike.
// One thread uses an object.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/loopback_listener.h"

namespace qv::test {

class SnmpdServer {
 public:
  struct Options {
    std::string community = "public";
    std::string sysDescr = "Quorvantis test agent";
    std::string sysLocation = "Loopback rack 7";
    std::string sysContact = "tests@localhost";
    std::string sysName;    // empty: the agent's own (the host name)
    std::string workgroup;  // empty: none; else the LAN Manager domain (.1.3.6.1.4.1.77.1.4.1.0)
    int tableRows = 1000;
    bool alsoIPv6 = true;  // listen on [::1] as well, same port
  };

  static constexpr const char* kTableOid = ".1.3.6.1.4.1.99999.1";

  SnmpdServer();
  explicit SnmpdServer(Options options);
  ~SnmpdServer();
  SnmpdServer(const SnmpdServer&) = delete;
  SnmpdServer& operator=(const SnmpdServer&) = delete;

  // False with a reason (including the end of snmpd's log) when the agent
  // does not come up.
  bool Start(std::string* error = nullptr);
  void Stop();

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  int Port() const { return port_; }
  // "127.0.0.1:<port>"; AgentIPv6() "[::1]:<port>" when alsoIPv6 is set.
  std::string Agent() const;
  std::string AgentIPv6() const;
  const Options& Settings() const { return options_; }
  // Whether snmpd is installed where Start looks for it.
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
