// Parse and match costs of the IPv4 and IPv6 address patterns, per operation:
// the address tracker and the IP-range monitor run them once per device.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "common/base/ipv4_pattern.h"
#include "common/base/ipv6_address.h"

namespace {

void BM_ParseIPv4Address(benchmark::State& state) {
  const std::string text = "192.168.100.200";
  for (auto _ : state) {
    std::uint32_t address = 0;
    benchmark::DoNotOptimize(qv::ParseIPv4Pattern(text, address));
    benchmark::DoNotOptimize(address);
  }
}
BENCHMARK(BM_ParseIPv4Address);

void BM_ParseIPv4Pattern(benchmark::State& state) {
  const std::string text = "10.*.100.*";
  for (auto _ : state) {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
    benchmark::DoNotOptimize(qv::ParseIPv4Pattern(text, address, &mask));
    benchmark::DoNotOptimize(mask);
  }
}
BENCHMARK(BM_ParseIPv4Pattern);

void BM_MatchIPv4Pattern(benchmark::State& state) {
  std::uint32_t pattern = 0;
  std::uint32_t mask = 0;
  qv::ParseIPv4Pattern("10.*.100.*", pattern, &mask);
  std::uint32_t address = 0x0A006400;
  for (auto _ : state) {
    benchmark::DoNotOptimize((address & mask) == pattern);
    ++address;
  }
}
BENCHMARK(BM_MatchIPv4Pattern);

void BM_FormatIPv4(benchmark::State& state) {
  std::uint32_t address = 0xC0A80101;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::FormatIPv4OrNA(address));
    ++address;
  }
}
BENCHMARK(BM_FormatIPv4);

void BM_ParseIPv6Address(benchmark::State& state) {
  for (auto _ : state) {
    qv::IPv6 v6;
    v6.text = "2001:db8:85a3::8a2e:370:7334%eth0";
    benchmark::DoNotOptimize(v6.Parse());
    benchmark::DoNotOptimize(v6.address);
  }
}
BENCHMARK(BM_ParseIPv6Address);

void BM_FormatIPv6(benchmark::State& state) {
  qv::IPv6 v6;
  v6.address = {0x20010db8, 0x85a30000, 0x00008a2e, 0x03707334};
  for (auto _ : state) {
    v6.Format();
    benchmark::DoNotOptimize(v6.text);
  }
}
BENCHMARK(BM_FormatIPv6);

void BM_ComparePatternIPv6(benchmark::State& state) {
  qv::IPv6 pattern;
  pattern.text = "2001:db8:85a3::8a2e:*:*";
  pattern.wildcardsAllowed = true;
  pattern.Parse();
  std::array<std::uint32_t, 4> address = {0x20010db8, 0x85a30000, 0x00008a2e, 0x03707334};
  for (auto _ : state) {
    benchmark::DoNotOptimize(pattern.ComparePattern(address));
    ++address[3];
  }
}
BENCHMARK(BM_ComparePatternIPv6);

void BM_MatchIPv6PatternTexts(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::MatchIPv6Pattern("fe80::1c2b:3aff:fe4d:5e6f", "fe80::*:*:*:*"));
  }
}
BENCHMARK(BM_MatchIPv6PatternTexts);

}  // namespace
