#include "tests/support/snmpd_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "tests/support/ber_encoding.h"
#include "tests/support/file_contents.h"
#include "tests/support/run_command.h"

extern char** environ;

namespace qv::test {
namespace {

constexpr const char* kSnmpd = "/usr/sbin/snmpd";
constexpr const char* kPython = "/usr/bin/python3";

// Answers GET and GETNEXT for the test table over snmpd's pass_persist
// protocol; ends when snmpd closes the pipe.
constexpr const char* kTableScript = R"PY(import bisect, sys
BASE = [int(x) for x in sys.argv[1].strip('.').split('.')]
ROWS = int(sys.argv[2])
rows = []
for column in (1, 2, 3):
    for n in range(1, ROWS + 1):
        if column == 1:
            value = ('integer', str(n))
        elif column == 2:
            value = ('string', 'row-%d' % n)
        else:
            value = ('counter', str(1000 * n))
        rows.append((tuple(BASE + [1, column, n]), value))
keys = [k for k, _ in rows]
def text(oid):
    return '.' + '.'.join(str(x) for x in oid)
def parse(line):
    try:
        return tuple(int(x) for x in line.strip().strip('.').split('.') if x != '')
    except ValueError:
        return None
out = sys.stdout
while True:
    command = sys.stdin.readline()
    if not command:
        break
    command = command.strip()
    if command == 'PING':
        out.write('PONG\n')
    elif command in ('get', 'getnext'):
        oid = parse(sys.stdin.readline())
        answer = None
        if oid is not None:
            if command == 'get':
                i = bisect.bisect_left(keys, oid)
                if i < len(keys) and keys[i] == oid:
                    answer = rows[i]
            else:
                i = bisect.bisect_right(keys, oid)
                if i < len(keys):
                    answer = rows[i]
        if answer is None:
            out.write('NONE\n')
        else:
            out.write('%s\n%s\n%s\n' % (text(answer[0]), answer[1][0], answer[1][1]))
    elif command == 'set':
        sys.stdin.readline()
        out.write('not-writable\n')
    else:
        out.write('NONE\n')
    out.flush()
)PY";

// An SNMPv1 GET of sysDescr.0, enough to tell that the agent answers.
std::string ProbePacket(const std::string& community) {
  const std::string oid("\x2b\x06\x01\x02\x01\x01\x01\x00", 8);
  const std::string varbind = BerTlv(0x30, BerTlv(0x06, oid) + std::string("\x05\x00", 2));
  const std::string pdu =
      BerTlv(0xA0, std::string("\x02\x01\x01\x02\x01\x00\x02\x01\x00", 9) + BerTlv(0x30, varbind));
  return BerTlv(0x30, std::string("\x02\x01\x00", 3) + BerTlv(0x04, community) + pdu);
}

}  // namespace

SnmpdServer::SnmpdServer() : SnmpdServer(Options{}) {}
SnmpdServer::SnmpdServer(Options options) : options_(std::move(options)) {}
SnmpdServer::~SnmpdServer() { Stop(); }

bool SnmpdServer::Available() { return access(kSnmpd, X_OK) == 0 && access(kPython, X_OK) == 0; }

std::string SnmpdServer::Agent() const { return "127.0.0.1:" + std::to_string(port_); }
std::string SnmpdServer::AgentIPv6() const { return "[::1]:" + std::to_string(port_); }

bool SnmpdServer::Start(std::string* error) {
  Stop();
  // A port found free may be taken before snmpd binds it: try a few.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (StartOnce(error)) return true;
    Stop();
  }
  return false;
}

bool SnmpdServer::StartOnce(std::string* error) {
  if (!Available()) {
    if (error) *error = "snmpd or python3 is not installed";
    return false;
  }
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() / ("qv-snmpd-" + std::to_string(getpid()) + "-" +
                                                      std::to_string(random()));
  std::error_code ec;
  std::filesystem::create_directories(folder_ / "persist", ec);
  port_ = FreeUdpPort();
  if (ec || port_ == 0) {
    if (error) *error = "no temporary folder or free port";
    return false;
  }
  const auto script = folder_ / "table.py";
  std::ofstream(script) << kTableScript;
  const auto config = folder_ / "snmpd.conf";
  {
    std::ofstream conf(config);
    conf << "rocommunity " << options_.community << " 127.0.0.1\n"
         << "rocommunity6 " << options_.community << " ::1\n"
         << "sysDescr " << options_.sysDescr << "\n"
         << "sysLocation " << options_.sysLocation << "\n"
         << "sysContact " << options_.sysContact << "\n"
         << "sysServices 72\n";
    if (!options_.sysName.empty()) conf << "sysName " << options_.sysName << "\n";
    if (!options_.workgroup.empty()) {
      conf << "override .1.3.6.1.4.1.77.1.4.1.0 octet_str \"" << options_.workgroup << "\"\n";
    }
    conf << "pass_persist " << kTableOid << " " << kPython << " " << script.string() << " " << kTableOid << " "
         << options_.tableRows << "\n";
  }
  const std::string log = (folder_ / "snmpd.log").string();
  const std::string pidFile = (folder_ / "snmpd.pid").string();
  std::vector<std::string> args = {kSnmpd, "-f", "-C", "-c", config.string(), "-Lf", log, "-p", pidFile,
                                   "udp:127.0.0.1:" + std::to_string(port_)};
  if (options_.alsoIPv6) args.back() += ",udp6:[::1]:" + std::to_string(port_);
  std::vector<std::string> env = {"MIBS=", "MIBDIRS=" + folder_.string(),
                                  "SNMP_PERSISTENT_DIR=" + (folder_ / "persist").string(),
                                  "SNMPCONFPATH=" + folder_.string(), "PATH=/usr/sbin:/usr/bin:/bin"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (folder_ / "stdout.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, kSnmpd, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = std::string("cannot start snmpd: ") + strerror(rc);
    return false;
  }
  pid_ = pid;
  if (!WaitUntilAnswering(15000)) {
    if (error) *error = "snmpd did not answer on " + Agent() + "; its log:\n" + LogTail();
    return false;
  }
  return true;
}

bool SnmpdServer::WaitUntilAnswering(int timeoutMs) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in agent{};
  agent.sin_family = AF_INET;
  agent.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  agent.sin_port = htons(static_cast<uint16_t>(port_));
  const std::string probe = ProbePacket(options_.community);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;  // snmpd ended (port taken, bad configuration)
      break;
    }
    sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr*>(&agent), sizeof agent);
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 100) > 0) {
      char buffer[2048];
      answered = recv(fd, buffer, sizeof buffer, 0) > 0;
    }
  }
  close(fd);
  return answered;
}

void SnmpdServer::Stop() {
  EndChildProcess(pid_);
  pid_ = -1;
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
}

std::string SnmpdServer::LogTail() const {
  std::string text;
  for (const char* name : {"snmpd.log", "stdout.log"}) {
    std::string part = ReadFile(folder_ / name);
    if (part.size() > 2000) part = part.substr(part.size() - 2000);
    text += part;
  }
  return text;
}

}  // namespace qv::test
