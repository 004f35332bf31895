// Cost of writing and reading a password block, per operation.
#include <benchmark/benchmark.h>

#include <string>

#include "common/base/password_scrambler.h"

namespace {

std::u16string Password(std::size_t length) {
  std::u16string password;
  for (std::size_t i = 0; i < length; ++i) password += static_cast<char16_t>(u'a' + i % 26);
  return password;
}

void BM_ScramblePassword(benchmark::State& state) {
  const std::u16string password = Password(static_cast<std::size_t>(state.range(0)));
  qv::PasswordBlock block{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv::ScramblePassword(password, block));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScramblePassword)->Arg(8)->Arg(96);

void BM_UnscramblePassword(benchmark::State& state) {
  const std::u16string password = Password(static_cast<std::size_t>(state.range(0)));
  qv::PasswordBlock block{};
  qv::ScramblePassword(password, block);
  for (auto _ : state) benchmark::DoNotOptimize(qv::UnscramblePassword(block));
}
BENCHMARK(BM_UnscramblePassword)->Arg(8)->Arg(96);

}  // namespace
