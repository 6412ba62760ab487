#pragma once

// Running the `quovan` program from a test, as a user would: its exit code, standard output and
// standard error, and a folder of the test's own for the files it reads and writes.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/audiofile.h"
#include "host/cli.h"
#include "wav_bytes.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
extern char** environ;
#endif

namespace quovantest {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#ifdef _WIN32
// One argument quoted so that CommandLineToArgvW gives it back unchanged.
inline std::wstring quoteArgument(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}
#endif

// Runs program with args; its output goes through files in scratch, so no pipe can fill up.
inline Outcome runProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& scratch) {
  const fs::path outFile = scratch / "stdout.txt", errFile = scratch / "stderr.txt";
  Outcome run;
#ifdef _WIN32
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  std::wstring line = quoteArgument(program.wstring());
  for (const std::string& a : args) line += L" " + quoteArgument(qv::pathFromUtf8(a).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.code = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> texts{program.string()};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
#endif
  // Windows writes text with "\r\n"; compare lines alike everywhere.
  const auto lines = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  run.out = lines(readText(outFile));
  run.err = lines(readText(errFile));
  fs::remove(outFile);
  fs::remove(errFile);
  return run;
}

// Sets an environment variable for the programs that the test starts, and clears it again.
class ScopedEnvironment {
public:
  ScopedEnvironment(const char* name, const char* value) : mName(name) { set(value); }
  ~ScopedEnvironment() { set(nullptr); }

private:
  void set(const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableA(mName.c_str(), value);
#else
    if (value) setenv(mName.c_str(), value, 1);
    else unsetenv(mName.c_str());
#endif
  }
  std::string mName;
};

// A file beside the test program, given by its path relative to the test program's folder.
inline fs::path besideTest(const char* relative) { return (qv::programFolder() / relative).lexically_normal(); }

class QuovanTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = wavbytes::freshFolder(std::string("qv-quovan-") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    scratch = dir / "scratch";
    fs::create_directories(scratch);
  }
  void TearDown() override { fs::remove_all(dir); }

  Outcome quovan(const std::vector<std::string>& args) const { return runProgram(besideTest(QV_QUOVAN), args, scratch); }

  std::string file(const std::string& name) const { return qv::pathToUtf8(dir / name); }

  // The names in the test's folder, apart from the scratch folder.
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path() != scratch) names.insert(qv::pathToUtf8(e.path().filename()));
    return names;
  }

  void write(const std::string& name, const qv::PlanarAudio<float>& audio) const {
    qv::writeAudioFile(dir / name, audio);
  }
  qv::PlanarAudio<float> read(const std::string& name) const { return qv::readPlanar<float>(dir / name); }

  fs::path dir, scratch;
};

// Exactly one line, ending in a line break.
inline bool oneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

}  // namespace quovantest
