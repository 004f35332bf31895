// The provider seam: what stands in for WMI over COM. A provider answers one
// kind of machine (recorded files, this Linux machine, a Windows machine over
// WS-Management); the requests of the interface library reach every provider
// through these three interfaces, shaped as the WMI interfaces they replace
// so that each COM step maps onto one call:
//
//   IWbemLocator::ConnectServer          -> WmiProvider::ConnectServer
//   CoSetProxyBlanket on the services    -> WmiConnection::SetCallSecurity
//   IWbemServices::ExecQuery             -> WmiConnection::ExecQuery
//   IWbemServices::CreateInstanceEnum    -> WmiConnection::CreateInstanceEnum
//   IWbemServices::GetObject(class)      -> WmiConnection::GetObject
//     IWbemClassObject::GetMethod        -> WmiClassDefinition::FindMethod
//     SpawnInstance, Put                 -> WmiMethodDefinition::SpawnInParameters, WmiObject::Put
//   IWbemServices::ExecMethod            -> WmiConnection::ExecMethod
//   IEnumWbemClassObject::Next           -> WmiEnumerator::Next
//   Release of an enumerator             -> destroying it (also before its end)
//
// Every call answers an HRESULT (wmi_hresult.h): 0 success, kWbemSFalse
// from Next at the end of an enumeration, negative failure. A failed call
// leaves its outputs untouched; the connection (or enumerator) then keeps a
// detail text of the failure for the logs (never a password).
//
// Threads: a provider serves several threads at once; ConnectServer may be
// called from any thread. A connection and its enumerators are used by one
// thread at a time (one connection per thread, as the requests use them).
// An enumerator owns what it reads (it may outlive its connection) and
// pulls its objects as they are asked for: a provider that fetches in pages
// (WS-Management's Enumerate and Pull) fetches the next page in Next and
// releases the enumeration on the server when the enumerator is destroyed,
// whether or not it reached the end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interface_library/wmi/wmi_class_definition.h"
#include "interface_library/wmi/wmi_hresult.h"
#include "interface_library/wmi/wmi_object.h"

namespace qv {

// ConnectServer's flag: wait for the connection without a limit of its own
// (what callers pass for targets newer than Windows 2000).
inline constexpr std::int32_t kWbemFlagConnectUseMaxWait = 0x80;
// The query flags the requests pass: forward-only, answer at once.
inline constexpr std::int32_t kWbemFlagReturnImmediately = 0x10;
inline constexpr std::int32_t kWbemFlagForwardOnly = 0x20;

// The call-security identity of SetCallSecurity: a user of a domain (empty
// for none) with a password.
struct WmiIdentity {
  std::string user;
  std::string domain;
  std::string password;
};

// A forward-only enumeration of objects; destroying it releases it.
class WmiEnumerator {
 public:
  virtual ~WmiEnumerator() = default;
  // The next object into `object`: 0 and the object, kWbemSFalse (1) after
  // the last, a negative code on failure (the enumeration is then over).
  virtual HResult Next(WmiObject& object) = 0;
  // What the last failure was, for logs; empty when none.
  const std::string& FailureDetail() const { return failureDetail_; }

 protected:
  // Keeps the detail and answers the code: `return Fail(hr, "...")`.
  HResult Fail(HResult code, std::string detail) {
    failureDetail_ = std::move(detail);
    return code;
  }

 private:
  std::string failureDetail_;
};

// One connected namespace of one machine.
class WmiConnection {
 public:
  virtual ~WmiConnection() = default;

  // Sets the identity later calls run under (null: the caller's own).
  // A provider that does not take this identity answers a failure.
  virtual HResult SetCallSecurity(const WmiIdentity* identity) = 0;
  // Runs a query in `language` (WMI knows "WQL" only: any other answers
  // kWbemEInvalidQueryType); a query that does not parse or names what the
  // class lacks answers kWbemEInvalidQuery, an unknown class
  // kWbemEInvalidClass.
  virtual HResult ExecQuery(std::string_view language, std::string_view query, std::int32_t flags,
                            std::unique_ptr<WmiEnumerator>& enumerator) = 0;
  // The instances of a class (and of the classes derived from it).
  virtual HResult CreateInstanceEnum(std::string_view className, std::int32_t flags,
                                     std::unique_ptr<WmiEnumerator>& enumerator) = 0;
  // The definition of a class; kWbemENotFound (or kWbemEInvalidClass) for a
  // class the namespace does not have.
  virtual HResult GetObject(std::string_view className, WmiClassDefinition& definition) = 0;
  // Runs a method on the object (or class) of `objectPath` with the
  // in-parameters (null: none) into `outParameters`, an instance of
  // "__PARAMETERS" holding "ReturnValue". The method's own outcome is in
  // ReturnValue; a failed call (no such object or method, parameters the
  // signature refuses, a method the provider does not run) answers a
  // negative code and no out-parameters.
  virtual HResult ExecMethod(std::string_view objectPath, std::string_view method, const WmiObject* inParameters,
                             WmiObject& outParameters) = 0;

  // What the last failure was, for logs; empty when none.
  const std::string& FailureDetail() const { return failureDetail_; }

 protected:
  HResult Fail(HResult code, std::string detail) {
    failureDetail_ = std::move(detail);
    return code;
  }

 private:
  std::string failureDetail_;
};

class WmiProvider {
 public:
  virtual ~WmiProvider() = default;
  // Connects a namespace path ("\\host\root\cimv2") as `user` (absent: the
  // caller's own identity; "domain\user" or "user") with `password`.
  // Failures: kRpcEServerUnavailable for a machine that cannot be reached,
  // kWbemEInvalidNamespace for a namespace it does not have,
  // kWbemEAccessDenied for a login it refuses, kWbemELocalCredentials where
  // it takes no credentials at all. `detail` receives the failure's detail
  // for the logs (never a password).
  virtual HResult ConnectServer(std::string_view namespacePath, const std::optional<std::string>& user,
                                const std::optional<std::string>& password, std::int32_t flags,
                                std::unique_ptr<WmiConnection>& connection, std::string& detail) = 0;
};

}  // namespace qv
