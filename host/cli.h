#pragma once

// What every command of the host shares: its two kinds of failure, the command-line parser,
// numbers and paths as the user writes them, and where the program itself lives.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a file, the plug-in or the system failed
inline constexpr int kExitUsage = 2;    // the command line asked for something that does not exist

// The command line is wrong. The message is one line, without the program's name.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Running the command failed. The message is one line, without the program's name.
class HostError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A command's arguments: the options it knows, each with or without a value, in "--name VALUE"
// or "--name=VALUE" form; everything else is positional ("--" ends the options).
class Arguments {
public:
  // options maps each known option (with its dashes) to whether it takes a value.
  Arguments(const std::vector<std::string>& args, const std::map<std::string, bool>& options);

  const std::vector<std::string>& positional() const { return mPositional; }
  bool has(const std::string& option) const;
  // The last value given, if any.
  std::optional<std::string> last(const std::string& option) const;
  // Every value given, in order.
  std::vector<std::string> all(const std::string& option) const;

private:
  std::vector<std::string> mPositional;
  std::vector<std::pair<std::string, std::string>> mOptions;
};

// A finite decimal number that fills the whole text ("-3", "0.5", "1e3"); nothing otherwise.
std::optional<double> parseNumber(const std::string& text);

// A path from the UTF-8 text of an argument.
std::filesystem::path pathFromUtf8(const std::string& text);
// The path as UTF-8 text, for messages.
std::string pathToUtf8(const std::filesystem::path& path);

// The folder that holds the running program.
std::filesystem::path programFolder();

// A whole file written through a temporary file beside it: nothing appears at the path before
// commit(), which replaces an existing file, and the temporary file goes when a PendingFile is
// destroyed uncommitted. Made before the work whose result it will hold, it refuses a target that
// cannot be written (no such folder, a folder in its place) before that work is done. Throws
// HostError naming the file.
class PendingFile {
public:
  explicit PendingFile(const std::string& shown);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The file's whole content, into the temporary file, which is then closed.
  void write(const std::vector<std::uint8_t>& bytes);
  void commit();

private:
  std::string mShown;
  std::filesystem::path mTarget, mTemporary;
  std::FILE* mFile = nullptr;
};

// Writes bytes as the whole file through a PendingFile.
void writeWholeFile(const std::string& shown, const std::vector<std::uint8_t>& bytes);

// A file named on the command line and what it is for, as messages call it ("the input").
struct NamedFile {
  std::string role;
  std::string shown;
};

// Throws HostError when a file to be written is one of the files to be read, or another file to be
// written: the same path however it is spelt, or the same file through a symbolic or hard link.
// A file to be read that does not exist is left for its reading to report.
void checkDistinctFiles(const std::vector<NamedFile>& written, const std::vector<NamedFile>& read);

// The sample rates in Hz that the host offers a plug-in, as a studio host offers only its usual
// rates: those at which every fixed filter section of Quovan is stable.
inline constexpr int kLowestSampleRate = 20001;
inline constexpr int kHighestSampleRate = 768000;

// Throws HostError, naming the file as shown, when its rate is not one the host offers.
void checkSampleRate(const std::string& shown, int sampleRate);

// The program's arguments (without its name) as UTF-8 texts.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// A number for messages and listings: as short as it can be while it reads back the same.
std::string formatNumber(double value);

}  // namespace qv
