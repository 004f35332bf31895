#include "tests/support/slapd_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_test_server.h"

extern char** environ;

namespace qv::test {
namespace {

constexpr const char* kSlapd = "/usr/sbin/slapd";
constexpr const char* kSlapadd = "/usr/sbin/slapadd";
constexpr const char* kLdapsearch = "/usr/bin/ldapsearch";
constexpr const char* kOpenssl = "/usr/bin/openssl";
constexpr const char* kSystemSchemaFolder = "/etc/ldap/schema";
constexpr const char* kModuleFolder = "/usr/lib/ldap";

// The directory-style attributes and classes. The dates are file times
// (100 ns since 1601) kept as integers, as a directory of that style keeps
// them.
constexpr const char* kSchema = R"LDIF(dn: cn=directory,cn=schema,cn=config
objectClass: olcSchemaConfig
cn: directory
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.1 NAME 'sAMAccountName' EQUALITY caseIgnoreMatch SUBSTR caseIgnoreSubstringsMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.2 NAME 'userPrincipalName' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.3 NAME 'objectCategory' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.4 NAME 'memberOf' EQUALITY distinguishedNameMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.5 NAME 'userAccountControl' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.6 NAME 'accountExpires' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.7 NAME 'badPasswordTime' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.8 NAME 'lastLogon' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.9 NAME 'lastLogoff' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.10 NAME 'lockoutTime' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.11 NAME 'pwdLastSet' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.12 NAME 'badPwdCount' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.13 NAME 'logonCount' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.14 NAME 'lastLogonTimestamp' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.15 NAME 'maxStorage' EQUALITY integerMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.16 NAME 'isCriticalSystemObject' EQUALITY booleanMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.7 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.17 NAME 'objectSid' EQUALITY octetStringMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.40 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.18 NAME 'homeMDB' EQUALITY distinguishedNameMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.19 NAME 'homeMTA' EQUALITY distinguishedNameMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.20 NAME 'homeDrive' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.21 NAME 'homeDirectory' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.22 NAME 'company' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.23 NAME 'comment' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.24 NAME 'department' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.25 NAME 'division' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.26 NAME 'employeeID' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.27 NAME 'wWWHomePage' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.28 NAME 'scriptPath' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.29 NAME 'profilePath' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.30 NAME 'userWorkstations' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.31 NAME 'middleName' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.32 NAME 'dNSHostName' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcAttributeTypes: ( 1.3.6.1.4.1.99999.3.1.33 NAME 'operatingSystem' EQUALITY caseIgnoreMatch SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
olcObjectClasses: ( 1.3.6.1.4.1.99999.3.2.1 NAME 'user' SUP top STRUCTURAL MUST cn MAY ( sn $ givenName $ displayName $ mail $ telephoneNumber $ facsimileTelephoneNumber $ homePhone $ mobile $ pager $ title $ description $ postalAddress $ postalCode $ seeAlso $ physicalDeliveryOfficeName $ manager $ personalTitle $ generationQualifier $ userPassword $ sAMAccountName $ userPrincipalName $ objectCategory $ memberOf $ userAccountControl $ accountExpires $ badPasswordTime $ lastLogon $ lastLogoff $ lockoutTime $ pwdLastSet $ badPwdCount $ logonCount $ lastLogonTimestamp $ homeDrive $ homeDirectory $ homeMDB $ homeMTA $ company $ comment $ department $ division $ employeeID $ wWWHomePage $ scriptPath $ profilePath $ userWorkstations $ middleName $ maxStorage $ isCriticalSystemObject $ objectSid $ dNSHostName $ operatingSystem ) )
olcObjectClasses: ( 1.3.6.1.4.1.99999.3.2.2 NAME 'computer' SUP user STRUCTURAL )
olcObjectClasses: ( 1.3.6.1.4.1.99999.3.2.3 NAME 'group' SUP top STRUCTURAL MUST cn MAY ( member $ description $ sAMAccountName $ objectCategory $ memberOf ) )
olcObjectClasses: ( 1.3.6.1.4.1.99999.3.2.4 NAME 'categorisedContainer' SUP top STRUCTURAL MUST cn MAY ( objectCategory $ description ) )
)LDIF";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// cn=config: the back-end module, the schemas, TLS, the size limit that only
// paged searches pass, and one mdb database for the suffix. FOLDER is the
// server's folder.
constexpr const char* kConfig = R"LDIF(dn: cn=config
objectClass: olcGlobal
cn: config
olcPidFile: FOLDER/slapd.pid
olcTLSCACertificateFile: FOLDER/cert.pem
olcTLSCertificateFile: FOLDER/cert.pem
olcTLSCertificateKeyFile: FOLDER/key.pem

dn: cn=module{0},cn=config
objectClass: olcModuleList
cn: module{0}
olcModulePath: MODULES
olcModuleLoad: back_mdb

dn: cn=schema,cn=config
objectClass: olcSchemaConfig
cn: schema

include: file://SCHEMAS/core.ldif

include: file://SCHEMAS/cosine.ldif

include: file://SCHEMAS/inetorgperson.ldif

include: file://FOLDER/directory.ldif

dn: olcDatabase={-1}frontend,cn=config
objectClass: olcDatabaseConfig
objectClass: olcFrontendConfig
olcDatabase: {-1}frontend
olcSizeLimit: size.soft=SIZELIMIT size.hard=SIZELIMIT size.prtotal=unlimited

dn: olcDatabase={0}config,cn=config
objectClass: olcDatabaseConfig
olcDatabase: {0}config
olcAccess: {0}to * by * none

dn: olcDatabase={1}mdb,cn=config
objectClass: olcDatabaseConfig
objectClass: olcMdbConfig
olcDatabase: {1}mdb
olcDbDirectory: FOLDER/data
olcSuffix: SUFFIX
olcRootDN: ROOTDN
olcRootPW: PASSWORD
olcDbMaxSize: 1073741824
olcSizeLimit: size.soft=SIZELIMIT size.hard=SIZELIMIT size.prtotal=unlimited
olcDbIndex: objectClass eq
olcDbIndex: sAMAccountName eq
olcDbIndex: objectCategory eq
olcAccess: {0}to attrs=userPassword by self write by anonymous auth by * none
olcAccess: {1}to * by users write by * read
)LDIF";

constexpr const char* kNamedEntries = R"LDIF(dn: SUFFIX
objectClass: dcObject
objectClass: organization
dc: example
o: Example Test

dn: ou=People,SUFFIX
objectClass: organizationalUnit
ou: People

dn: ou=Computers,SUFFIX
objectClass: organizationalUnit
ou: Computers

dn: ou=Groups,SUFFIX
objectClass: organizationalUnit
ou: Groups

dn: ou=Generated,SUFFIX
objectClass: organizationalUnit
ou: Generated

dn: ou=Exchange,SUFFIX
objectClass: organizationalUnit
ou: Exchange

dn: cn=Admins,ou=Groups,SUFFIX
objectClass: group
cn: Admins
objectCategory: group
member: cn=Alice Admin,ou=People,SUFFIX

dn: cn=Staff,ou=Groups,SUFFIX
objectClass: group
cn: Staff
objectCategory: group
member: cn=Alice Admin,ou=People,SUFFIX

dn: cn=Alice Admin,ou=People,SUFFIX
objectClass: user
cn: Alice Admin
sn: Admin
givenName: Alice
displayName: Alice Admin
mail: alice@example.test
telephoneNumber: +1 555 0100
telephoneNumber: +1 555 0101
title: Administrator
description: Keeps the directory
department: IT
company: Example Test
comment: first user
homeDrive: H:
homeDirectory: \\files\home\alice
sAMAccountName: alice
userPrincipalName: alice@example.test
objectCategory: person
memberOf: cn=Admins,ou=Groups,SUFFIX
memberOf: cn=Staff,ou=Groups,SUFFIX
userAccountControl: 512
accountExpires: 9223372036854775807
pwdLastSet: 133497936000000000
lastLogon: 133537554000000000
lastLogoff: 0
badPwdCount: 2
logonCount: 41
lastLogonTimestamp: 133537554000000000
isCriticalSystemObject: TRUE
objectSid:: AQUAAAAAAAUVAAAA
userPassword: PASSWORD

dn: cn=Bob Blocked,ou=People,SUFFIX
objectClass: user
cn: Bob Blocked
sn: Blocked
telephoneNumber: +1 555 0200
sAMAccountName: bob
userPrincipalName: bob@example.test
objectCategory: person
userAccountControl: 546
accountExpires: 0
pwdLastSet: 0
lockoutTime: 133537554000000000
isCriticalSystemObject: FALSE
userPassword: PASSWORD

dn: cn=Carol Plain,ou=People,SUFFIX
objectClass: user
cn: Carol Plain
sAMAccountName: carol
objectCategory: person
userAccountControl: 512

dn: cn=PC1,ou=Computers,SUFFIX
objectClass: computer
cn: PC1
sAMAccountName: PC1$
objectCategory: computer
memberOf: cn=Staff,ou=Groups,SUFFIX
dNSHostName: pc1.example.test
operatingSystem: Windows Server

dn: cn=Organisation,ou=Exchange,SUFFIX
objectClass: categorisedContainer
cn: Organisation
objectCategory: msExchOrganizationContainer

dn: cn=Mail1,ou=Exchange,SUFFIX
objectClass: categorisedContainer
cn: Mail1
objectCategory: msExchExchangeServer

dn: cn=Store1,ou=Exchange,SUFFIX
objectClass: categorisedContainer
cn: Store1
objectCategory: msExchInformationStore

)LDIF";

std::string Fill(std::string text, const std::filesystem::path& folder) {
  text = ReplaceAll(std::move(text), "FOLDER", folder.string());
  text = ReplaceAll(std::move(text), "MODULES", kModuleFolder);
  text = ReplaceAll(std::move(text), "SCHEMAS", kSystemSchemaFolder);
  text = ReplaceAll(std::move(text), "SIZELIMIT", std::to_string(SlapdServer::kSizeLimit));
  text = ReplaceAll(std::move(text), "SUFFIX", SlapdServer::kSuffix);
  text = ReplaceAll(std::move(text), "ROOTDN", SlapdServer::kRootDn);
  return ReplaceAll(std::move(text), "PASSWORD", SlapdServer::kPassword);
}

// Runs a program to its end with its output in `log`; false with the end of
// the log when it fails.
bool RunLogged(const std::vector<std::string>& argv, const std::filesystem::path& log, std::string* error) {
  std::vector<std::string> copies(argv);
  std::vector<char*> args;
  for (auto& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (error) *error = argv[0] + ": " + std::strerror(rc);
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) {
      std::string text = ReadFile(log);
      if (text.size() > 2000) text = text.substr(text.size() - 2000);
      *error = argv[0] + " failed:\n" + text;
    }
    return false;
  }
  return true;
}

void WritePersons(std::ostream& out, int count) {
  char line[512];
  for (int n = 1; n <= count; ++n) {
    std::snprintf(line, sizeof line,
                  "dn: cn=Person %05d,ou=Generated,%s\nobjectClass: user\ncn: Person %05d\nsn: Person\n"
                  "sAMAccountName: p%05d\nuserPrincipalName: p%05d@example.test\nobjectCategory: person\n"
                  "userAccountControl: 512\n\n",
                  n, SlapdServer::kSuffix, n, n, n);
    out << line;
  }
}

}  // namespace

SlapdServer::SlapdServer() : SlapdServer(Options{}) {}
SlapdServer::SlapdServer(Options options) : options_(options) {}
SlapdServer::~SlapdServer() { Stop(); }

bool SlapdServer::Available() {
  return access(kSlapd, X_OK) == 0 && access(kSlapadd, X_OK) == 0 && access(kLdapsearch, X_OK) == 0 &&
         access(kOpenssl, X_OK) == 0;
}

std::string SlapdServer::Uri() const { return "ldap://127.0.0.1:" + std::to_string(port_); }
std::filesystem::path SlapdServer::CaFile() const { return folder_ / "cert.pem"; }
std::filesystem::path SlapdServer::WrongCaFile() const { return folder_ / "other" / "cert.pem"; }

SlapdServer* SlapdServer::StartShared(Options options, std::string* error) {
  auto server = std::make_unique<SlapdServer>(std::move(options));
  if (!server->Start(error)) return nullptr;
  return server.release();
}

bool SlapdServer::Start(std::string* error) {
  Stop();
  // A port found free may be taken before slapd binds it: try a few.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (StartOnce(error)) return true;
    Stop();
  }
  return false;
}

bool SlapdServer::StartOnce(std::string* error) {
  if (!Available()) {
    if (error) *error = "slapd, ldap-utils or openssl is not installed";
    return false;
  }
  std::random_device random;
  folder_ = std::filesystem::temp_directory_path() /
            ("qv-slapd-" + std::to_string(getpid()) + "-" + std::to_string(random()));
  std::error_code ec;
  std::filesystem::create_directories(folder_ / "config", ec);
  std::filesystem::create_directories(folder_ / "data", ec);
  std::filesystem::create_directories(folder_ / "other", ec);
  port_ = UnusedLoopbackTcpPort();
  if (ec || port_ == 0) {
    if (error) *error = "no temporary folder or free port";
    return false;
  }
  if (!MakeThrowAwayCertificate(folder_, error) || !MakeThrowAwayCertificate(folder_ / "other", error)) return false;
  std::ofstream(folder_ / "directory.ldif") << kSchema;
  std::ofstream(folder_ / "config.ldif") << Fill(kConfig, folder_);
  {
    std::ofstream data(folder_ / "data.ldif");
    std::string entries = Fill(kNamedEntries, folder_);
    if (!options_.computers) {
      const std::size_t start = entries.find("dn: cn=PC1,");
      const std::size_t end = entries.find("\n\n", start);
      if (start != std::string::npos && end != std::string::npos) entries.erase(start, end + 2 - start);
    }
    data << entries << "\n" << Fill(options_.extraEntries, folder_) << "\n";
    WritePersons(data, options_.generatedPersons);
  }
  const auto log = folder_ / "slapd.log";
  const std::string config = (folder_ / "config").string();
  if (!RunLogged({kSlapadd, "-n", "0", "-F", config, "-l", (folder_ / "config.ldif").string()}, log, error) ||
      !RunLogged({kSlapadd, "-q", "-n", "1", "-F", config, "-l", (folder_ / "data.ldif").string()}, log, error)) {
    return false;
  }

  std::vector<std::string> args = {kSlapd, "-d", "0", "-F", config, "-h", Uri() + "/"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  // slapd ends with the test process, also when a test aborts before Stop.
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    dup2(nullFd, 0);
    dup2(logFd, 1);
    dup2(logFd, 2);
    execve(kSlapd, argv.data(), environ);
    _exit(127);
  }
  close(logFd);
  close(nullFd);
  if (pid < 0) {
    if (error) *error = std::string("cannot start slapd: ") + strerror(errno);
    return false;
  }
  pid_ = pid;
  if (!WaitUntilAnswering(20000)) {
    if (error) *error = "slapd did not answer on " + Uri() + "; its log:\n" + LogTail();
    return false;
  }
  return true;
}

bool SlapdServer::WaitUntilAnswering(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto probeLog = folder_ / "probe.log";
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;  // slapd ended (port taken, bad configuration)
      return false;
    }
    if (RunLogged({kLdapsearch, "-x", "-LLL", "-H", Uri(), "-b", "", "-s", "base", "namingContexts"}, probeLog,
                  nullptr)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void SlapdServer::Stop() {
  EndChildProcess(pid_);
  pid_ = -1;
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
}

std::string SlapdServer::LogTail() const {
  std::string text = ReadFile(folder_ / "slapd.log");
  if (text.size() > 3000) text = text.substr(text.size() - 3000);
  return text;
}

}  // namespace qv::test
