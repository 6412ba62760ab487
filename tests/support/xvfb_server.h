#pragma once

// An X server of the test program's own, on a display number the server picks (so test programs
// running side by side never share one), kept for the whole run: add it with
// testing::AddGlobalTestEnvironment. -noreset keeps it up between the clients that come and go.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {

class XvfbServer : public testing::Environment {
public:
  // The screen's size, "WIDTHxHEIGHTxDEPTH".
  explicit XvfbServer(std::string screen = "1280x800x24") : mScreen(std::move(screen)) {}

  void SetUp() override
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    mPid = fork();
    ASSERT_GE(mPid, 0);
    if (mPid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      std::freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", mScreen.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
  }

  void TearDown() override
  {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    waitpid(mPid, nullptr, 0);
  }

private:
  std::string mScreen;
  pid_t mPid = -1;
};

}  // namespace qvtest
