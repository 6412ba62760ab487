// The audio thread plays while the host's UI thread changes parameters, saves and restores the
// state and runs the instance's timer, which hands the processing's values on towards an editor.
// The thread sanitizer fails the program on any report; the tests check what must come out.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "platform/iplug/IPlugTimer.h"
#include "tests/threads/threads_host.h"

namespace {

using namespace qvthreads;
using namespace std::chrono_literals;

// One turn of the host's message loop, late enough for the instance's 20 ms timer to fire.
void RunTimers(iplug::Clock::time_point& t)
{
  t += 20ms;
  iplug::Timer::ProcessTimers(t);
}

struct Setting {
  const char* id;
  double normalized;  // values whose round trip through the real value is exact
};

struct SettingsCase {
  const char* what;
  std::vector<Setting> settings;
};

const SettingsCase kSettingsCases[] = {
    {"oversampled, part dry", {{"1", 0.25}, {"4", 0.75}, {"9", 0.75}, {"12", 0.5}, {"15", 1.0}}},
    {"side-chain, SLAM, equaliser and output gain",
     {{"13", 1.0}, {"10", 1.0}, {"3", 0.25}, {"5", 0.5}, {"6", 0.25}, {"7", 0.75}, {"8", 0.25}}},
    {"pass-through", {{"14", 0.0}, {"15", 1.0}}},
    {"master bypass over the oversampling latency", {{"15", 1.0}, {"Master Bypass", 1.0}}},
};

// Requests that change nothing must not change a single output bit: the settings set again to
// what they hold, the state saved, compared and restored as it stands, the timer's hand-off run.
TEST(ProcessingThreads, RequestsThatChangeNothingLeaveTheOutputExact)
{
  const Program program = Program::Make(240);
  for (const SettingsCase& c : kSettingsCases) {
    SCOPED_TRACE(c.what);
    HostInstance alone;
    for (const Setting& s : c.settings) alone.Set(s.id, s.normalized);
    const Take expected = Play(alone, program);

    HostInstance host;
    for (const Setting& s : c.settings) host.Set(s.id, s.normalized);
    const Bytes state = host.Save();
    const int32_t changesBefore = host.Changes();
    iplug::Clock::time_point t = iplug::Clock::now();
    int restores = 0;
    const Take take = PlayWhile(host, program, [&] {
      for (int turn = 0; turn < 200; ++turn) {
        for (const Setting& s : c.settings) host.Set(s.id, host.Get(s.id));
        if (turn % 4 == 0) {
          EXPECT_TRUE(host.Matches(host.Save()));
          host.Restore(state);
          ++restores;
        }
        RunTimers(t);
      }
    });
    EXPECT_TRUE(take.left == expected.left) << "left output changed";
    EXPECT_TRUE(take.right == expected.right) << "right output changed";
    EXPECT_EQ(host.Changes(), changesBefore + restores);
    EXPECT_EQ(host.Save(), state);
  }
}

// Every host parameter, the master bypass among them, changes over and over, and whole states
// are restored and saved between the changes, while the audio plays. The last restore wins.
TEST(ProcessingThreads, ChangesAndRestoresDuringPlaybackEndInTheLastRestoredState)
{
  const std::vector<std::string>& ids = HostParameterIDs();
  HostInstance host;
  Values values(20261215);

  // States to restore, each saved after changes of every parameter; the first runs oversampled.
  std::vector<Bytes> states;
  std::vector<std::vector<double>> hostValues;
  for (int s = 0; s < 4; ++s) {
    for (const std::string& id : ids) host.Set(id.c_str(), values.Next());
    if (s == 0) {
      host.Set("14", 1.0);  // "Bypass" 1: processing
      host.Set("15", 1.0);  // "Oversampling" on
    }
    states.push_back(host.Save());
    // What the host shows after a restore of it: each stored value, normalised.
    host.Restore(states.back());
    std::vector<double> shown;
    for (const std::string& id : ids) shown.push_back(host.Get(id.c_str()));
    hostValues.push_back(shown);
  }

  const Program program = Program::Make(400);
  const int32_t changesBefore = host.Changes();
  int restores = 0;
  iplug::Clock::time_point t = iplug::Clock::now();
  const Take take = PlayWhile(host, program, [&] {
    for (int turn = 0; turn < 600; ++turn) {
      host.Set(ids[static_cast<std::size_t>(turn) % ids.size()].c_str(), values.Next());
      if (turn % 5 == 0) {
        host.Restore(states[static_cast<std::size_t>(turn / 5) % states.size()]);
        ++restores;
      }
      if (turn % 7 == 0) {
        const Bytes saved = host.Save();
        EXPECT_TRUE(host.Matches(saved));
      }
      RunTimers(t);
    }
  });

  int notFinite = 0;
  for (std::size_t i = 0; i < take.left.size(); ++i)
    notFinite += !std::isfinite(take.left[i]) || !std::isfinite(take.right[i]);
  EXPECT_EQ(notFinite, 0);

  host.Restore(states[0]);
  ++restores;
  host.Set("Master Bypass", 0.0);  // not part of the state
  EXPECT_EQ(host.Changes(), changesBefore + restores);
  EXPECT_EQ(host.Save(), states[0]);
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) EXPECT_EQ(host.Get(ids[i].c_str()), hostValues[0][i]) << ids[i];

  // The restored oversampling is what the next block reports.
  Play(host, Program::Make(1));
  EXPECT_EQ(host.controller.latency.load(), kOversamplingLatency);
}

}  // namespace
