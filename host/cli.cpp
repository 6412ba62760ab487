/*
 * Command-line helpers for the host. Arguments splits argument strings into positional arguments
 * and options checked against a table, and free functions parse numbers, convert paths to and from
 * UTF-8, find the program's folder and format numbers. PendingFile writes one block of bytes to a
 * temporary file beside the target, renames it onto the target on commit and removes it if
 * destroyed first; writeWholeFile runs that sequence. checkDistinctFiles refuses outputs that are
 * the same file as an input or another output, and checkSampleRate refuses rates outside an
 * inclusive range.
 */
#include "host/cli.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#  include <windows.h>
#  include <shellapi.h>
#else
#  include <unistd.h>
#endif

namespace qv {

// options maps each known name to whether it takes a value. "-" alone is positional because it is
// shorter than 2 characters, and everything after "--" is positional. A value follows "=" or else
// is the next argument: "--gain=3" and "--gain 3" both store ("--gain", "3"), while "--gain" as
// the last argument is an error. Options keep their order and their repeats.
Arguments::Arguments(const std::vector<std::string>& args, const std::map<std::string, bool>& options) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      mPositional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto known = options.find(name);
    if (known == options.end()) throw UsageError("unknown option " + name);
    if (!known->second) {
      if (equals != std::string::npos) throw UsageError(name + " takes no value");
      mOptions.emplace_back(name, std::string());
    } else if (equals != std::string::npos) {
      mOptions.emplace_back(name, arg.substr(equals + 1));
    } else {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      mOptions.emplace_back(name, args[++i]);
    }
  }
}

bool Arguments::has(const std::string& option) const {
  for (const auto& [name, value] : mOptions)
    if (name == option) return true;
  return false;
}

// Later occurrences win: for --gain 1 --gain 2 the result is "2".
std::optional<std::string> Arguments::last(const std::string& option) const {
  std::optional<std::string> found;
  for (const auto& [name, value] : mOptions)
    if (name == option) found = value;
  return found;
}

std::vector<std::string> Arguments::all(const std::string& option) const {
  std::vector<std::string> values;
  for (const auto& [name, value] : mOptions)
    if (name == option) values.push_back(value);
  return values;
}

// Accepts only a whole string that is a finite number: "+2.5" gives 2.5, while "", "+", "2.5x",
// "inf", "nan" and the out-of-range "1e999" give nothing.
std::optional<double> parseNumber(const std::string& text) {
  // from_chars takes no leading "+", which people do write.
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Takes the bytes as UTF-8 through u8string rather than through the active code page.
std::filesystem::path pathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path programFolder() {
#ifdef _WIN32
  // GetModuleFileNameW returns the buffer size when the name did not fit, so the buffer doubles
  // until the length comes out smaller.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) throw HostError("cannot find the program's own folder");
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  return std::filesystem::path(name).parent_path();
#else
  std::error_code error;
  // /proc/self/exe links to the running program's file.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw HostError("cannot find the program's own folder: " + error.message());
  return self.parent_path();
#endif
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  // argv is in the ANSI code page, which cannot hold every file name; the wide command line can.
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!wide) return args;
  // Starts at 1 to skip the program name, as the Linux branch does.
  for (int i = 1; i < count; ++i) {
    // With -1 as the length, the count includes the terminating NUL, so the string gets bytes - 1
    // characters.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), bytes, nullptr, nullptr);
    args.push_back(std::move(text));
  }
  LocalFree(wide);
  return args;
#else
  // argv[0] is the program name and is skipped when present.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

std::string formatNumber(double value) {
  // -0.0 compares equal to 0, so assigning 0 turns it into +0. to_chars with no format writes the
  // shortest text that reads back as the same double, so 0.1 becomes "0.1".
  if (value == 0) value = 0;  // no "-0"
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  if (error != std::errc()) return "?";
  return std::string(text, end);
}

namespace {

namespace fs = std::filesystem;

// The system's reason, as part of a sentence: "no such file or directory".
std::string inSentence(std::string reason) {
  if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z')
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}
std::string systemReason(int error) { return inSentence(std::generic_category().message(error)); }

}  // namespace

// The temporary file is ".<name>.<pid>.<counter>.tmp" beside the target, and the folder check runs
// first, so a folder target fails before anything is created.
PendingFile::PendingFile(const std::string& shown) : mShown(shown), mTarget(pathFromUtf8(shown)) {
  static std::atomic<unsigned> counter{0};
#ifdef _WIN32
  const int pid = static_cast<int>(GetCurrentProcessId());
#else
  const int pid = static_cast<int>(getpid());
#endif
  std::error_code ec;
  if (fs::is_directory(mTarget, ec)) throw HostError("cannot write " + shown + ": it is a folder");
  mTemporary = mTarget.parent_path() / ".";
  mTemporary += mTarget.filename();
  mTemporary += "." + std::to_string(pid) + "." + std::to_string(counter++) + ".tmp";
#ifdef _WIN32
  mFile = _wfopen(mTemporary.c_str(), L"wb");
#else
  mFile = std::fopen(mTemporary.c_str(), "wb");
#endif
  if (!mFile) throw HostError("cannot write " + shown + ": " + systemReason(errno));
}

// Without commit, closes any open FILE and removes the temporary file, ignoring errors.
PendingFile::~PendingFile() {
  if (mFile) std::fclose(mFile);
  if (!mTemporary.empty()) {
    std::error_code ignored;
    fs::remove(mTemporary, ignored);
  }
}

// Writes and closes in one step, so each PendingFile takes a single write. errno is saved before
// fclose can change it, and the message uses the write's error if the write fell short, else the
// close's.
void PendingFile::write(const std::vector<std::uint8_t>& bytes) {
  if (!mFile) throw HostError("cannot write " + mShown + " twice");
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), mFile) == bytes.size();
  const int error = errno;
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  if (!written || !closed) throw HostError("cannot write " + mShown + ": " + systemReason(written ? errno : error));
}

// A file never written is first written empty. After the rename, clearing mTemporary keeps the
// destructor from removing anything.
void PendingFile::commit() {
  if (mFile) write({});
  std::error_code ec;
  fs::rename(mTemporary, mTarget, ec);
  if (ec) throw HostError("cannot write " + mShown + ": " + inSentence(ec.message()));
  mTemporary.clear();
}

void writeWholeFile(const std::string& shown, const std::vector<std::uint8_t>& bytes) {
  PendingFile file(shown);
  file.write(bytes);
  file.commit();
}

namespace {

// Where a file that does not exist yet would be made: its folder as the system resolves it, and
// its name.
fs::path placeOf(const fs::path& path) {
  // weakly_canonical resolves the existing part of the path, links included, and appends the rest
  // lexically; if that fails, the absolute path is only tidied lexically.
  std::error_code ec;
  fs::path place = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) place = fs::absolute(path, ec).lexically_normal();
#ifdef _WIN32
  // Names that differ only in case are one file.
  std::wstring text = place.wstring();
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  place = text;
#endif
  return place;
}

// When both paths exist, equivalent asks the file system, which catches links and different
// spellings, and an error there counts as different. When neither exists, their resolved places
// are compared, and one existing with the other missing is never the same file.
bool sameFile(const std::string& a, const std::string& b) {
  const fs::path pa = pathFromUtf8(a), pb = pathFromUtf8(b);
  std::error_code ea, eb;
  const bool aExists = fs::exists(pa, ea), bExists = fs::exists(pb, eb);
  if (aExists && bExists) {
    std::error_code ec;
    return fs::equivalent(pa, pb, ec);
  }
  return !aExists && !bExists && placeOf(pa) == placeOf(pb);
}

}  // namespace

// Inputs that do not exist are skipped, so a missing input is never matched by place against an
// output. Each pair of outputs is compared once, and the message names the later one first:
// outputs a then b naming one file report b as the same file as a.
void checkDistinctFiles(const std::vector<NamedFile>& written, const std::vector<NamedFile>& read) {
  const auto refuse = [](const NamedFile& w, const NamedFile& other) {
    throw HostError(w.role + " " + w.shown + " is the same file as " + other.role + " " + other.shown);
  };
  for (std::size_t i = 0; i < written.size(); ++i) {
    for (const NamedFile& r : read) {
      std::error_code ec;
      if (fs::exists(pathFromUtf8(r.shown), ec) && sameFile(written[i].shown, r.shown)) refuse(written[i], r);
    }
    for (std::size_t j = i + 1; j < written.size(); ++j)
      if (sameFile(written[i].shown, written[j].shown)) refuse(written[j], written[i]);
  }
}

void checkSampleRate(const std::string& shown, int sampleRate) {
  // Both ends of the range are allowed.
  if (sampleRate >= kLowestSampleRate && sampleRate <= kHighestSampleRate) return;
  throw HostError(shown + " has a sample rate of " + std::to_string(sampleRate) + " Hz; the plug-in takes " +
                  std::to_string(kLowestSampleRate) + " to " + std::to_string(kHighestSampleRate) + " Hz");
}

}  // namespace qv
