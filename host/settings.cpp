/*
 * Turns --set NAME=VALUE text into settings and applies them to a plug-in instance. parseSetting
 * splits the text at its first '='. applySettings then looks each name up in the instance's
 * parameter list, which it fetches once, checks the value as a number within range, and sets it in
 * order through the instance's own real-to-normalized conversion. Every rejection throws a
 * UsageError that quotes the text as written.
 */
#include "host/settings.h"

#include <algorithm>
#include <optional>

#include "host/cli.h"

namespace qv {
namespace {

// Only 'A' to 'Z' are folded, so any other byte, including non-ASCII letters, must match exactly.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The parameter a --set names: by identifier or by the name the host shows, exactly, else by the
// name in any case.
const HostParameter* findParameter(const std::vector<HostParameter>& parameters, const std::string& name) {
  for (const HostParameter& p : parameters)
    if (p.id == name || p.name == name) return &p;
  // This pass runs only when no identifier or shown name matched exactly. A case-blind match on
  // two parameters is ambiguous and gives nullptr: "gain" against "Gain" and "GAIN" finds nothing.
  const HostParameter* found = nullptr;
  for (const HostParameter& p : parameters) {
    if (!sameNameIgnoringCase(p.name, name)) continue;
    if (found) return nullptr;
    found = &p;
  }
  return found;
}

// For example, it gives "Gain" (3), "Mix" when only Gain's identifier differs from its name.
std::string parameterChoices(const std::vector<HostParameter>& parameters) {
  std::string list;
  for (const HostParameter& p : parameters) {
    if (!list.empty()) list += ", ";
    list += "\"" + p.name + "\"";
    if (p.id != p.name) list += " (" + p.id + ")";
  }
  return list;
}

std::string rangeText(const HostParameter& p) {
  const double low = std::min(p.minimum, p.maximum), high = std::max(p.minimum, p.maximum);
  return p.name + " takes " + (p.valueType == AAX_eParameterValueType_Int32 ? "a whole number" : "a number") +
         " from " + formatNumber(low) + " to " + formatNumber(high);
}

}  // namespace

Setting parseSetting(const std::string& text) {
  const std::size_t equals = text.find('=');
  // The text is split at the first '=', so "a=b=c" gives name "a" and value "b=c". An empty value
  // passes here and is judged when applied.
  if (equals == std::string::npos || equals == 0)
    throw UsageError("--set takes NAME=VALUE, not \"" + text + "\"");
  return {text.substr(0, equals), text.substr(equals + 1), text};
}

void applySettings(PluginInstance& instance, const std::vector<Setting>& settings) {
  if (settings.empty()) return;
  const std::vector<HostParameter> parameters = instance.parameters();
  for (const Setting& s : settings) {
    const HostParameter* p = findParameter(parameters, s.name);
    if (!p)
      throw UsageError("--set " + s.given + ": the plug-in has no parameter \"" + s.name +
                       "\"; its parameters are " + parameterChoices(parameters));
    const std::optional<double> real = parseNumber(s.value);
    if (!real) throw UsageError("--set " + s.given + ": \"" + s.value + "\" is not a number; " + rangeText(*p));
    // The taper would clamp silently; a value the parameter cannot take is a mistake worth naming.
    const double low = std::min(p->minimum, p->maximum), high = std::max(p->minimum, p->maximum);
    // The tolerance grows with the range and is never below 1e-9. For a range of 0 to 100 it is
    // 1e-7, so 100.0000001 is accepted while 100.001 is refused.
    const double slack = 1e-9 * std::max(1.0, high - low);
    if (*real < low - slack || *real > high + slack)
      throw UsageError("--set " + s.given + ": out of range; " + rangeText(*p));
    // Past the lookup only the identifier is used, even when the user named the parameter by its
    // shown name.
    instance.setNormalized(p->id, instance.realToNormalized(p->id, *real));
  }
}

}  // namespace qv
