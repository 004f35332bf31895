// Wall time against CPU time, for the benchmarks of the engine's cycle and
// scan phase. A span reads the steady clock, this process's CPU time (every
// thread, user and system), the time its threads waited for a processor
// (their run delay, /proc/self/task/*/schedstat) and the machine's idle
// processor time (/proc/stat) at its start, and gives the differences at its
// end.
//
// A scan phase whose devices neither resolve nor answer has nothing to wait
// for but its own workers: at every moment one of its threads runs or waits
// for a processor, so its wall time stays within its CPU time plus its run
// delay. Wall far above both means it slept with nothing to wait for,
// however linearly that cost grows with the devices; a busy machine only
// adds run delay. Where the run delay is unknown (another program's
// figures), wall far above CPU is judged only when processors stood free.
//
// Not thread-safe: one span per measurement, read on one thread.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace qv::bench {

inline double CpuSecondsOf(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// This process's CPU time so far, every thread's.
inline double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSecondsOf(usage);
}

// The time the machine's processors have stood idle (or waited for I/O)
// since boot, summed over the processors; negative when /proc/stat cannot
// be read.
inline double MachineIdleSeconds() {
  std::ifstream stat("/proc/stat");
  std::string label;
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0;
  if (!(stat >> label >> user >> nice >> system >> idle >> iowait) || label != "cpu") return -1;
  return static_cast<double>(idle + iowait) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The run delay of each thread of this process (nanoseconds spent waiting
// for a processor, by thread id); empty when the kernel does not keep it.
inline std::map<std::string, double> ThreadRunDelays() {
  std::map<std::string, double> delays;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    double running = 0, waiting = 0;
    if (stat >> running >> waiting) delays[task.path().filename().string()] = waiting;
  }
  return delays;
}

struct CpuFigures {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds of CPU time of what was measured
  // Seconds its threads waited for a processor (of the threads alive at the
  // end); negative when unknown.
  double runDelay = -1;
  // Processors that stood idle over the span, on average; negative when
  // unknown.
  double freeProcessors = -1;
};

class CpuSpan {
 public:
  CpuSpan()
      : start_(Clock::now()), cpu_(ProcessCpuSeconds()), delays_(ThreadRunDelays()), idle_(MachineIdleSeconds()) {}

  // From the start to now, with this process's CPU time and run delay.
  CpuFigures Figures() const {
    CpuFigures figures = FiguresWithCpu(ProcessCpuSeconds() - cpu_);
    const std::map<std::string, double> delays = ThreadRunDelays();
    if (!delays.empty()) {
      double waited = 0;
      for (const auto& [thread, delay] : delays) {
        const auto before = delays_.find(thread);
        waited += delay - (before != delays_.end() ? before->second : 0);
      }
      figures.runDelay = waited / 1e9;
    }
    return figures;
  }

  // From the start to now, with the CPU time of what ran meanwhile (a child
  // process's, from its rusage); its run delay is unknown.
  CpuFigures FiguresWithCpu(double cpu) const {
    CpuFigures figures;
    figures.wall = std::chrono::duration<double>(Clock::now() - start_).count();
    figures.cpu = cpu;
    const double idle = MachineIdleSeconds();
    if (idle_ >= 0 && idle >= 0 && figures.wall > 0) figures.freeProcessors = (idle - idle_) / figures.wall;
    return figures;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
  double cpu_;
  std::map<std::string, double> delays_;
  double idle_;
};

// The scan phase sat idle when its wall time, less the waits it has to make
// (`mustWait`: the time-out that silent addresses share), is above
// kIdleFactor times its CPU time and run delay plus kIdleSlack. Without a
// run delay, only when at least one processor stood free on average;
// otherwise the machine's other work may explain the wall time.
inline constexpr double kIdleFactor = 2.0;
inline constexpr double kIdleSlack = 0.25;

enum class IdleVerdict { kBusy, kIdle, kNotJudged };

inline IdleVerdict JudgeIdle(const CpuFigures& figures, double mustWait = 0) {
  const double active = figures.cpu + (figures.runDelay > 0 ? figures.runDelay : 0);
  if (figures.wall - mustWait <= kIdleFactor * active + kIdleSlack) return IdleVerdict::kBusy;
  if (figures.runDelay >= 0 || figures.freeProcessors >= 1) return IdleVerdict::kIdle;
  return IdleVerdict::kNotJudged;
}

inline const char* VerdictText(IdleVerdict verdict) {
  switch (verdict) {
    case IdleVerdict::kBusy:
      return "met";
    case IdleVerdict::kIdle:
      return "missed (it sat idle)";
    case IdleVerdict::kNotJudged:
      return "not judged (no processor was free)";
  }
  return "";
}

// One line of figures: "<prefix>wall_s=... cpu_s=... run_delay_s=...
// wall_to_cpu=... s_per_device=... free_processors=... busy (goal: ...):
// met"; an unknown figure prints as -1.
inline void PrintCpuFigures(const std::string& prefix, const CpuFigures& figures, int devices, double mustWait = 0) {
  const double perDevice = devices > 0 ? figures.wall / devices : 0;
  std::printf("%swall_s=%.2f cpu_s=%.2f run_delay_s=%.2f wall_to_cpu=%.2f s_per_device=%.6f free_processors=%.1f "
              "busy (goal: wall at most %.0f x (cpu + run delay) + %.2f s beyond %.2f s of waits): %s\n",
              prefix.c_str(), figures.wall, figures.cpu, figures.runDelay,
              figures.cpu > 0 ? figures.wall / figures.cpu : 0.0, perDevice, figures.freeProcessors, kIdleFactor,
              kIdleSlack, mustWait, VerdictText(JudgeIdle(figures, mustWait)));
}

}  // namespace qv::bench
