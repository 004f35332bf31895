// Compares a search for every person of a directory through the directory
// session (SearchLDAP kind 0 with "cn" and "userPrincipalName", paged, bound
// over StartTLS) with `ldapsearch -ZZ -E pr=500/noprompt` on the same slapd
// (started here on loopback with 10,000 generated persons), in one run.
// Prints the figures and the ratio session time / ldapsearch time.
// Usage: directory_search_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_process.h"
#include "common/connectors/interface_boundary.h"
#include "interface_library/directory/directory_session.h"
// The test directory; compiled in here because benchmarks do not link the
// test support library.
#include "tests/support/slapd_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  using qv::test::SlapdServer;
  SlapdServer server;
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "directory_search_bench: %s\n", error.c_str());
    return 1;
  }
  // The session's settings: a data folder of its own, the server and its CA.
  const std::filesystem::path home = server.Folder() / "home";
  std::filesystem::create_directories(home);
  ::setenv("QUORVANTIS_HOME", home.c_str(), 1);
  ::setenv("QUORVANTIS_LDAP_URI", server.Uri().c_str(), 1);
  ::setenv("QUORVANTIS_LDAP_CAFILE", server.CaFile().c_str(), 1);
  const std::filesystem::path passwordFile = server.Folder() / "password";
  std::ofstream(passwordFile) << SlapdServer::kPassword;  // ldapsearch -y takes the file whole

  const std::u16string user = u"cn=Alice Admin,ou=People,dc=example,dc=test";
  const std::u16string password = u"Wonder-land7";
  const char16_t* names[] = {u"cn", u"userPrincipalName"};
  int32_t sessionRows = 0;
  const auto sessionStart = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    qv::DirectorySession session;
    char16_t path[1024] = {};
    if (session.Open(false, path, 3, u"example.test", user.c_str(), password.c_str()) != 1) {
      std::fprintf(stderr, "directory_search_bench: the session cannot open\n");
      return 1;
    }
    qv::LDAP_Structure record{};
    record.attributeCount = 2;
    record.attributeNames = names;
    sessionRows = session.Search(0, nullptr, &record);
    qv::FreeWideText(record.resultText);
  }
  const double sessionSeconds = Seconds(Clock::now() - sessionStart) / rounds;

  long commandLines = 0;
  const auto commandStart = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    const auto result = qv::bench::RunCountingLines(
        {"/usr/bin/ldapsearch", "-ZZ", "-x", "-LLL", "-o", "ldif-wrap=no", "-H", server.Uri(), "-D",
         SlapdServer::kBindUserDn, "-y", passwordFile.string(), "-b", SlapdServer::kSuffix, "-E", "pr=500/noprompt",
         "(&(objectClass=user)(objectCategory=person))", "cn", "userPrincipalName"},
        {"LDAPTLS_CACERT=" + server.CaFile().string(), "PATH=/usr/bin:/bin"});
    if (result.exitCode != 0) {
      std::fprintf(stderr, "directory_search_bench: ldapsearch exited %d\n", result.exitCode);
      return 1;
    }
    commandLines = result.lines;
  }
  const double commandSeconds = Seconds(Clock::now() - commandStart) / rounds;

  std::printf("search of every person (%d in the directory), %d rounds, one slapd, StartTLS, pages of 500\n",
              server.Persons(), rounds);
  std::printf("session:    rows=%d seconds=%.4f rows_per_second=%.0f\n", sessionRows, sessionSeconds,
              sessionRows / sessionSeconds);
  std::printf("ldapsearch: output_lines=%ld seconds=%.4f\n", commandLines, commandSeconds);
  std::printf("ratio session/ldapsearch time=%.2f\n", sessionSeconds / commandSeconds);
  return 0;
}
