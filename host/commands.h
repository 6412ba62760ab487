#pragma once

// The host's commands. Each takes the arguments after its name, writes its results to standard
// output and returns the exit code; failures are thrown as UsageError, HostError or AudioFileError.

#include <string>
#include <vector>

namespace qv {

int runInfo(const std::vector<std::string>& args);
int runRender(const std::vector<std::string>& args);
int runState(const std::vector<std::string>& args);
int runEditor(const std::vector<std::string>& args);

// The option every command takes: which plug-in library to load.
inline constexpr const char* kPluginOption = "--plugin";

}  // namespace qv
