// Peak memory of `quovan render` on stereo 48 kHz files of 1, 10 and 60 minutes: the maximum
// resident set of the child process, which a render that streams from file to file keeps the same
// whatever the file's length. Reported in MiB beside the input's size; the time is the render's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/audiofile.h"
#include "host/cli.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;

// Music-like noise with a slow swell, written a second at a time.
void writeInput(const fs::path& path, int minutes) {
  qv::AudioFileWriter writer(path, kRate, 2);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<float> second(2 * kRate);
  for (int s = 0; s < minutes * 60; ++s) {
    const float swell = s % 4 < 2 ? 1.0f : 0.1f;
    for (float& x : second) x = swell * noise(rng);
    writer.writeInterleaved(second.data(), kRate);
  }
  writer.commit();
}

// Runs quovan render IN OUT with its output thrown away; returns its peak resident set in KiB.
long renderPeakKiB(const fs::path& quovan, const fs::path& in, const fs::path& out) {
  std::vector<std::string> texts = {quovan.string(), "render", in.string(), out.string()};
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, quovan.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;  // KiB on Linux
}

void RenderMemory(benchmark::State& state) {
  const int minutes = static_cast<int>(state.range(0));
  const fs::path quovan = qv::programFolder().parent_path() / "quovan";
  const fs::path dir = fs::temp_directory_path() / ("qv-bench-render-memory-" + std::to_string(getpid()));
  fs::create_directories(dir);
  writeInput(dir / "in.wav", minutes);
  long peakKiB = 0;
  for (auto _ : state) {
    peakKiB = renderPeakKiB(quovan, dir / "in.wav", dir / "out.wav");
    if (peakKiB < 0) {
      state.SkipWithError("quovan render failed");
      break;
    }
  }
  state.counters["peak_MiB"] = double(peakKiB) / 1024.0;
  state.counters["input_MiB"] = double(fs::file_size(dir / "in.wav")) / (1024.0 * 1024.0);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(RenderMemory)->ArgName("minutes")->Arg(1)->Arg(10)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
