// Enumerate and Pull of 10,000 Win32_Process instances from the
// WS-Management stand-in on loopback (tests/support/winrm_test_server.h),
// through the WinRM provider as the requests use it: one connection, one
// ExecQuery of SELECT * FROM Win32_Process, every object read through Next,
// in pages of 1000. Two transports: sealed HTTP (NTLM, every body sealed and
// signed both ways, the server's side included in the same process) and
// HTTPS (TLS, Basic).
//
// Counters: instances_per_s (instances read per second), sealing_share (the
// part of the client's time spent sealing and unsealing, from the
// transport's own clock; 0 over TLS, whose cost lies inside OpenSSL) and
// pages (Enumerate and Pull replies per run).
//
// Run: build/bench/winrm_enumerate_bench [--benchmark_filter=...].
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "interface_library/providers/winrm_wmi_provider.h"
#include "tests/support/run_command.h"
#include "tests/support/smtp_test_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/winrm_test_server.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kPage = 1000;

std::vector<std::string> Processes() {
  std::vector<std::string> items;
  items.reserve(kInstances);
  const std::string uri = "http://schemas.microsoft.com/wbem/wsman/1/wmi/root/cimv2/Win32_Process";
  for (int i = 0; i < kInstances; ++i) {
    items.push_back(
        "<p:Win32_Process xmlns:p=\"" + uri +
        "\" xmlns:cim=\"http://schemas.dmtf.org/wbem/wscim/1/common\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<p:Caption>svc" + std::to_string(i) + ".exe</p:Caption>"
        "<p:CommandLine>C:\\Windows\\system32\\svc" + std::to_string(i) + ".exe -k netsvcs -p</p:CommandLine>"
        "<p:CreationDate><cim:Datetime>2024-03-11T08:15:" + std::to_string(10 + i % 50) +
        ".500000+01:00</cim:Datetime></p:CreationDate>"
        "<p:ExecutablePath>C:\\Windows\\system32\\svc" + std::to_string(i) + ".exe</p:ExecutablePath>"
        "<p:HandleCount>" + std::to_string(100 + i % 900) + "</p:HandleCount>"
        "<p:KernelModeTime>" + std::to_string(1000000ull * i) + "</p:KernelModeTime>"
        "<p:Name>svc" + std::to_string(i) + ".exe</p:Name>"
        "<p:ParentProcessId>4</p:ParentProcessId><p:Priority>8</p:Priority>"
        "<p:ProcessId>" + std::to_string(1000 + i) + "</p:ProcessId>"
        "<p:ThreadCount>" + std::to_string(1 + i % 40) + "</p:ThreadCount>"
        "<p:WorkingSetSize>" + std::to_string(4096ull * (100 + i)) + "</p:WorkingSetSize>"
        "</p:Win32_Process>");
  }
  return items;
}

void Enumerate(benchmark::State& state, bool tls) {
  qv::test::TempFolder certs;
  qv::test::WinrmTestServer server;
  qv::test::WinrmTestServer::Options options;
  if (tls) {
    std::string error;
    if (!qv::test::MakeThrowAwayCertificate(certs.Path(), &error, "winpc")) throw std::runtime_error(error);
    options.tier = qv::test::WinrmTestServer::Tier::kTls;
    options.basic = true;
    options.certFolder = certs.Path();
  }
  server.SetInstances("root/cimv2", "Win32_Process", Processes());
  if (!server.Start(options)) throw std::runtime_error("the stand-in did not start");

  qv::WinrmTarget target;
  target.host = "winpc";
  target.address = "127.0.0.1";
  target.port = server.Port();
  target.transport = tls ? qv::WinrmTransportKind::kHttps : qv::WinrmTransportKind::kHttp;
  target.caFile = (certs.Path() / "cert.pem").string();
  target.basicAllowed = tls;
  qv::WinrmProviderOptions providerOptions;
  providerOptions.hosts["winpc"] = target;
  providerOptions.pageSize = kPage;
  qv::WinrmWmiProvider provider(providerOptions);
  std::unique_ptr<qv::WmiConnection> connection;
  std::string detail;
  if (provider.ConnectServer("\\\\winpc\\root\\cimv2", std::string("auditor"), std::string("Tr1cky&Secret"), 0,
                             connection, detail) != qv::kSOk) {
    state.SkipWithError(("connect: " + detail).c_str());
    return;
  }
  const auto sealingBefore = provider.SealingTime();
  const auto started = std::chrono::steady_clock::now();
  std::int64_t read = 0;
  for (auto _ : state) {
    std::unique_ptr<qv::WmiEnumerator> enumerator;
    if (connection->ExecQuery("WQL", "SELECT * FROM Win32_Process", 0x30, enumerator) != qv::kSOk) {
      state.SkipWithError(connection->FailureDetail().c_str());
      return;
    }
    qv::WmiObject object;
    int count = 0;
    while (enumerator->Next(object) == qv::kSOk) ++count;
    if (count != kInstances) {
      state.SkipWithError(("read " + std::to_string(count) + ": " + enumerator->FailureDetail()).c_str());
      return;
    }
    read += count;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double sealing = std::chrono::duration<double>(provider.SealingTime() - sealingBefore).count();
  state.counters["instances_per_s"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
  state.counters["sealing_share"] = seconds > 0 ? sealing / seconds : 0;
  state.counters["pages"] = kInstances / kPage;
  state.SetItemsProcessed(read);
}

void BM_EnumerateSealedHttp(benchmark::State& state) { Enumerate(state, false); }
void BM_EnumerateTls(benchmark::State& state) { Enumerate(state, true); }

BENCHMARK(BM_EnumerateSealedHttp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EnumerateTls)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
