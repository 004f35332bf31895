// An in-memory WMI provider for tests: one machine whose namespaces hold the
// instances a test puts there, typed by the schema, answered through the
// provider seam exactly as a provider answers (queries through the shared
// WQL evaluator, methods checked against their signatures). It records
// every method call and every identity it was given, and can be told to be
// unreachable, to accept a single login only, or to fail an enumeration at
// a given row, so that the requests above the seam can be tested for each
// answer.
//
// Set-up calls and the record are guarded: the provider serves several
// threads at once, each with its own connection. Connections and
// enumerators share the provider's state, so either may outlive the
// provider object.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interface_library/wmi/wmi_provider.h"
#include "interface_library/wmi/wmi_schema.h"

namespace qv::test {

class MemoryWmiProvider : public WmiProvider {
 public:
  struct Call {
    std::string objectPath;
    std::string className;
    std::string method;
    std::optional<WmiObject> inParameters;
  };

  explicit MemoryWmiProvider(const WmiSchema& schema = WmiSchema::Standard());
  ~MemoryWmiProvider() override;

  // Adds an instance to a namespace ("root\cimv2"), listed under its own
  // class or under `listedClass` (a class it derives from).
  void AddInstance(std::string_view namespaceName, WmiObject object, std::string_view listedClass = {});
  // Makes a namespace exist (empty).
  void AddNamespace(std::string_view namespaceName);
  // The answer of a method: out-parameters (with "ReturnValue") for calls of
  // `method` on `className`. A method without an answer is not supported.
  void SetMethodAnswer(std::string_view className, std::string_view method, WmiObject outParameters);

  // ConnectServer answers kRpcEServerUnavailable.
  void SetUnreachable(bool unreachable);
  // Only this user and password connect (others: kWbemEAccessDenied);
  // without a call every login and none connect.
  void SetOnlyLogin(std::string user, std::string password);
  // Every enumeration fails with `code` instead of answering row `row`
  // (counted from 0).
  void FailEnumerationAt(size_t row, HResult code);

  std::vector<Call> Calls() const;
  // The identities SetCallSecurity received (nullopt for none), in order.
  std::vector<std::optional<WmiIdentity>> Identities() const;
  // Enumerators not yet destroyed.
  int LiveEnumerators() const;

  HResult ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                        const std::optional<std::string>& password, std::int32_t flags,
                        std::unique_ptr<WmiConnection>& connection, std::string& detail) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qv::test
