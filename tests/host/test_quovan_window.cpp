// `quovan editor` in a real window: an X server of the test's own (Xvfb on a free display), input
// from outside the program with xdotool, and screenshots of the window with ImageMagick's import.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "quovan_run.h"
#include "tests/support/xvfb_server.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"

extern char** environ;

namespace quovantest {
namespace {

using namespace std::chrono_literals;

// The output of a shell command, or nothing when it failed.
std::optional<std::string> shell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// Waits, a bounded while, for a condition that events bring about.
template <class F>
bool eventually(F&& condition) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

const auto* const gServer = ::testing::AddGlobalTestEnvironment(new qvtest::XvfbServer("2400x1000x24"));

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// `quovan editor` running in the background, its standard output kept in a file.
class EditorProcess {
public:
  EditorProcess(const fs::path& program, const std::vector<std::string>& args, const fs::path& out) {
    std::vector<std::string> all = {program.string(), "editor"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    mOut = out;
    posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~EditorProcess() {
    if (mPid > 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }

  // The host's window and the editor's child window in it, once both are there.
  bool findWindows() {
    return eventually([&] {
      const std::optional<std::string> found = shell("xdotool search --all --pid " + std::to_string(mPid) + " --name '^Quovan$' 2>/dev/null");
      if (!found || found->empty()) return false;
      host = std::stoul(*found);
      const std::optional<std::string> tree = shell("xwininfo -children -id " + std::to_string(host));
      if (!tree) return false;
      const std::size_t at = tree->find("child:");
      if (at == std::string::npos) return false;
      const std::size_t id = tree->find("0x", at);
      editor = std::stoul(tree->substr(id), nullptr, 16);
      return editor != 0;
    });
  }

  // The inside of a window, in pixels.
  static std::pair<int, int> size(unsigned long window) {
    const std::optional<std::string> info = shell("xwininfo -id " + std::to_string(window));
    if (!info) return {0, 0};
    auto number = [&](const char* key) {
      const std::size_t at = info->find(key);
      return at == std::string::npos ? 0 : std::atoi(info->c_str() + at + std::strlen(key));
    };
    return {number("Width: "), number("Height: ")};
  }

  static Picture screenshot(unsigned long window) {
    Picture p;
    const std::optional<std::string> png = shell("import -window " + std::to_string(window) + " png:- 2>/dev/null");
    if (!png) return p;
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png->data()),
                                                  static_cast<int>(png->size()), &p.width, &p.height, &channels, 3);
    if (pixels) p.rgb.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height * 3);
    stbi_image_free(pixels);
    return p;
  }

  void xdotool(const std::string& actions) const {
    ASSERT_TRUE(shell("xdotool " + actions)) << actions;
  }

  std::string output() const { return readText(mOut); }
  bool printed(const std::string& line) const { return output().find(line) != std::string::npos; }

  // Asks the host to close, as Ctrl-C does; its exit code.
  int stop() {
    kill(mPid, SIGTERM);
    int status = 0;
    waitpid(mPid, &status, 0);
    mPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  unsigned long host = 0, editor = 0;

private:
  pid_t mPid = -1;
  fs::path mOut;
};

// Pixels that differ in a rectangle of window pixels.
int differing(const Picture& a, const Picture& b, int l, int t, int r, int bottom) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return -1;
  int n = 0;
  for (int y = t; y < bottom; ++y)
    for (int x = l; x < r; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 3;
      if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ++n;
    }
  return n;
}

// Bursts of a tone at three levels, so the needle keeps moving.
qv::PlanarAudio<float> bursts(int frames) {
  qv::PlanarAudio<float> a;
  a.info = {48000, 2, frames};
  a.channel.assign(2, std::vector<float>(static_cast<std::size_t>(frames)));
  for (auto& channel : a.channel)
    for (int i = 0; i < frames; ++i) {
      const double level = (i / 12000) % 2 == 0 ? 0.02 : 0.9;
      channel[i] = static_cast<float>(level * std::sin(0.05 * i));
    }
  return a;
}

class QuovanWindow : public QuovanTest {
protected:
  EditorProcess start(const std::vector<std::string>& args) const {
    return EditorProcess(besideTest(QV_QUOVAN), args, dir / "out.txt");
  }
};

TEST_F(QuovanWindow, OpensAtItsSizeAndTakesInputFromOutside) {
  EditorProcess e = start({"--save-state", file("saved.qvs")});
  ASSERT_TRUE(e.findWindows()) << e.output();
  EXPECT_EQ(EditorProcess::size(e.host), std::make_pair(1015, 229));
  EXPECT_EQ(EditorProcess::size(e.editor), std::make_pair(1015, 229));
  ASSERT_TRUE(eventually([&] { return !EditorProcess::screenshot(e.editor).rgb.empty(); }));
  const Picture before = EditorProcess::screenshot(e.editor);

  // The "Input" knob dragged up, in steps as a hand moves.
  const std::string w = " --window " + std::to_string(e.editor) + " ";
  e.xdotool("mousemove" + w + "309 91 mousedown 1 mousemove" + w + "309 71 mousemove" + w + "309 41 mouseup 1");
  EXPECT_TRUE(eventually([&] { return e.printed("Input="); })) << e.output();
  // IN, then the meter face outside the needle: "Bypass" off and on again.
  e.xdotool("mousemove" + w + "380 188 click 1");
  EXPECT_TRUE(eventually([&] { return e.printed("Bypass=0"); })) << e.output();
  Picture bypassed;
  EXPECT_TRUE(eventually([&] {
    bypassed = EditorProcess::screenshot(e.editor);
    return differing(before, bypassed, 357, 176, 403, 201) > 0 && differing(before, bypassed, 762, 38, 1000, 171) > 0;
  })) << "the IN button and the meter face go dark";
  EXPECT_GT(differing(before, bypassed, 259, 41, 359, 141), 0) << "the Input knob turned";
  e.xdotool("mousemove" + w + "770 165 click 1");
  EXPECT_TRUE(eventually([&] { return e.printed("Bypass=1"); })) << e.output();

  // A double-click on "Ratio" and a typed value, over the entry's text, which opens selected.
  e.xdotool("mousemove" + w + "586 157 click --repeat 2 --delay 80 1");
  std::this_thread::sleep_for(200ms);
  e.xdotool("type --window " + std::to_string(e.editor) + " 10");
  e.xdotool("key --window " + std::to_string(e.editor) + " Return");
  EXPECT_TRUE(eventually([&] { return e.printed("Ratio=10"); })) << e.output();

  // The corner handle dragged outwards: the editor and the host's window grow, at most twice.
  e.xdotool("mousemove" + w + "1005 219 mousedown 1 mousemove" + w + "1400 330 mousemove" + w + "2100 700 mouseup 1");
  EXPECT_TRUE(eventually([&] { return EditorProcess::size(e.host) == std::make_pair(2030, 458); }))
      << EditorProcess::size(e.host).first << "x" << EditorProcess::size(e.host).second;
  EXPECT_EQ(EditorProcess::size(e.editor), std::make_pair(2030, 458));

  EXPECT_EQ(e.stop(), 0);
  EXPECT_TRUE(e.printed("state saved"));
  const Outcome shown = quovan({"state", "show", file("saved.qvs")});
  EXPECT_NE(shown.out.find("editor scale: 2"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Ratio: 10"), std::string::npos) << shown.out;
}

TEST_F(QuovanWindow, TheNeedleMovesWhileTheInputPlays) {
  write("bursts.wav", bursts(48000));
  EditorProcess e = start({"--input", file("bursts.wav"), "--set", "Input=-20"});
  ASSERT_TRUE(e.findWindows()) << e.output();
  ASSERT_TRUE(eventually([&] { return !EditorProcess::screenshot(e.editor).rgb.empty(); }));
  const Picture first = EditorProcess::screenshot(e.editor);
  EXPECT_TRUE(eventually([&] { return differing(first, EditorProcess::screenshot(e.editor), 797, 50, 962, 157) > 0; }));
  EXPECT_EQ(e.stop(), 0);
}

TEST_F(QuovanWindow, TwoEditorsAtOnceAndOneClosed) {
  EditorProcess a = start({});
  EditorProcess b(besideTest(QV_QUOVAN), {}, dir / "other.txt");
  ASSERT_TRUE(a.findWindows());
  ASSERT_TRUE(b.findWindows());
  EXPECT_EQ(a.stop(), 0);
  const std::string w = " --window " + std::to_string(b.editor) + " ";
  b.xdotool("mousemove" + w + "380 188 click 1");
  EXPECT_TRUE(eventually([&] { return b.printed("Bypass=0"); }));
  EXPECT_EQ(b.stop(), 0);
}

}  // namespace
}  // namespace quovantest
