#pragma once

// Parameter values as the user gives them on the command line: --set NAME=VALUE.

#include <string>
#include <vector>

#include "host/instance.h"

namespace qv {

struct Setting {
  std::string name;
  std::string value;
  std::string given;  // NAME=VALUE as written, for messages
};

// Throws UsageError when the text is not NAME=VALUE.
Setting parseSetting(const std::string& text);

// Sets each value in order, by the parameter's identifier or the name the host shows (exactly,
// else in any case), in the parameter's own units. Throws UsageError for an unknown name, a
// value that is not a number or one outside the parameter's range.
void applySettings(PluginInstance& instance, const std::vector<Setting>& settings);

}  // namespace qv
