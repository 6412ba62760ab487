// quovan info: the description as the host received it, and every host parameter.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AAX_Properties.h"
#include "host/cli.h"
#include "host/commands.h"
#include "host/instance.h"
#include "host/library.h"

namespace qv {
namespace {

// How the listing names each property and shows its value.
enum class Shown { Number, Code, Stem, Flag, Samples };

// Ties a property to the words the listing uses for it and to how its value is printed.
struct PropertyName {
  AAX_EProperty id;
  const char* name;
  Shown shown;
};

// Searched in order by propertyLine; a property missing from this table is still listed, but by
// its number alone.
constexpr PropertyName kProperties[] = {
    {AAX_eProperty_ManufacturerID, "manufacturer code", Shown::Code},
    {AAX_eProperty_ProductID, "product code", Shown::Code},
    {AAX_eProperty_PlugInID_Native, "native type identifier", Shown::Code},
    {AAX_eProperty_PlugInID_AudioSuite, "AudioSuite type identifier", Shown::Code},
    {AAX_eProperty_InputStemFormat, "input stem format", Shown::Stem},
    {AAX_eProperty_OutputStemFormat, "output stem format", Shown::Stem},
    {AAX_eProperty_LatencyContribution, "latency", Shown::Samples},
    {AAX_eProperty_CanBypass, "can bypass", Shown::Flag},
    {AAX_eProperty_SupportsSideChainInput, "side-chain input", Shown::Flag},
    {AAX_eProperty_UsesTransport, "uses transport", Shown::Flag},
};

// Gives "property N NAME: VALUE" for a property in kProperties, with the value formatted as its
// entry says; a latency of 64, for example, ends in "latency: 64 samples". Flags and plain numbers
// both print the raw integer.
std::string propertyLine(AAX_EProperty id, AAX_CPropertyValue value) {
  std::string line = "property " + std::to_string(id);
  for (const PropertyName& p : kProperties) {
    if (p.id != id) continue;
    line += std::string(" ") + p.name + ": ";
    switch (p.shown) {
    case Shown::Code: return line + fourCharCodeText(static_cast<uint32_t>(value));
    case Shown::Stem: return line + stemFormatText(value);
    case Shown::Samples: return line + std::to_string(value) + " samples";
    case Shown::Flag:
    case Shown::Number: return line + std::to_string(value);
    }
  }
  // Reached only for a property that kProperties does not name, giving "property N: VALUE".
  return line + ": " + std::to_string(value);
}

// A null text prints as an empty pair of quotes, so a name the plug-in leaves out cannot reach
// std::string as a null pointer.
std::string quoted(const char* text) { return "\"" + std::string(text ? text : "") + "\""; }

// Any value outside the four handled node types falls through to the plain word "node".
const char* midiNodeText(AAX_EMIDINodeType type) {
  switch (type) {
  case AAX_eMIDINodeType_LocalInput: return "MIDI input";
  case AAX_eMIDINodeType_LocalOutput: return "MIDI output";
  case AAX_eMIDINodeType_Global: return "global MIDI";
  case AAX_eMIDINodeType_Transport: return "transport";
  }
  return "node";
}

// Only the two procedures this host looks up get words; every other ID reads "unknown".
const char* procedureText(AAX_CProcPtrID id) {
  switch (id) {
  case AAX_eProcPtrID_Create_EffectParameters: return "creates the effect parameters";
  case AAX_eProcPtrID_Create_EffectGUI: return "creates the GUI";
  default: return "unknown";
  }
}

// Sixteen bytes is enough for "0x", at most eight hex digits of a 32-bit value, and the
// terminator.
std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

// The effect's ID line is printed even when the description holds no descriptor at that index; the
// details follow only when it does.
void printEffect(const AAX_IPluginDescription& description, int32_t index) {
  const AAX_IEffectDescriptor* effect = description.Effect(index);
  std::printf("effect %s\n", description.EffectID(index) ? description.EffectID(index) : "");
  if (!effect) return;
  std::string names;
  // The ", " separator goes before every name but the first, and an empty list reads "none".
  for (int32_t i = 0; i < effect->NumNames(); ++i) names += (i ? ", " : "") + quoted(effect->Name(i));
  std::printf("  names: %s\n", names.empty() ? "none" : names.c_str());
  std::string categories;
  for (int32_t i = 0; i < effect->NumCategories(); ++i) {
    const uint32_t bits = effect->Category(i);
    // Only a category word exactly equal to the dynamics bit is labelled; a word that combines it
    // with other bits shows as hex alone.
    categories += (i ? ", " : "") + hex(bits) + (bits == AAX_ePlugInCategory_Dynamics ? " (dynamics)" : "");
  }
  std::printf("  category: %s\n", categories.empty() ? "none" : categories.c_str());
  for (int32_t i = 0; i < effect->NumProcPtrs(); ++i)
    std::printf("  procedure %u: %s\n", static_cast<unsigned>(effect->ProcPtrID(i)), procedureText(effect->ProcPtrID(i)));

  // Components are numbered from 1 in the listing, and a null component still gets its heading
  // line.
  const int32_t count = effect->NumComponents();
  for (int32_t c = 0; c < count; ++c) {
    const AAX_IComponentDescriptor* component = effect->Component(c);
    std::printf("  component %d of %d\n", c + 1, count);
    if (!component) continue;
    std::printf("    side-chain inputs: %d\n", component->NumSideChainInputs());
    for (int32_t s = 0; s < component->NumAuxOutputStems(); ++s)
      std::printf("    extra output stem %s: %s\n", quoted(component->AuxOutputStemName(s)).c_str(),
                  stemFormatText(component->AuxOutputStemFormat(s)).c_str());
    for (int32_t m = 0; m < component->NumMIDINodes(); ++m) {
      AAX_EMIDINodeType type{};
      const char* name = nullptr;
      uint32_t mask = 0;
      // A node that GetMIDINode does not return is skipped without a line.
      if (component->GetMIDINode(m, &type, &name, &mask))
        std::printf("    %s node %s, channel mask %s\n", midiNodeText(type), quoted(name).c_str(), hex(mask).c_str());
    }
    for (int32_t p = 0; p < component->NumProcessProcs(); ++p) {
      std::printf("    native render procedure %d\n", p + 1);
      // Each render procedure's property map is printed entry by entry through propertyLine; a
      // procedure without a map prints only its heading.
      const AAX_IPropertyMap* properties = component->ProcessProcProperties(p);
      if (!properties) continue;
      for (int32_t k = 0; k < properties->NumProperties(); ++k) {
        AAX_EProperty id{};
        AAX_CPropertyValue value = 0;
        if (properties->GetPropertyAt(k, &id, &value)) std::printf("      %s\n", propertyLine(id, value).c_str());
      }
    }
  }
}

// Prints the parameter count, then a table whose header row takes part in the width measurement,
// so headings and values line up.
void printParameters(const std::vector<HostParameter>& parameters) {
  std::printf("parameters: %zu\n", parameters.size());
  struct Row {
    std::string id, name, range, defaultValue, shown;
  };
  std::vector<Row> rows{{"ID", "name", "range", "default", "shown"}};
  for (const HostParameter& p : parameters)
    rows.push_back({p.id, "\"" + p.name + "\"", formatNumber(p.minimum) + " to " + formatNumber(p.maximum),
                    formatNumber(p.defaultValue), p.defaultText + (p.masterBypass ? "  (master bypass)" : "")});
  // Only the first four columns are padded; the last one ends the line and needs no width.
  std::size_t width[4] = {};
  for (const Row& r : rows) {
    width[0] = std::max(width[0], r.id.size());
    width[1] = std::max(width[1], r.name.size());
    width[2] = std::max(width[2], r.range.size());
    width[3] = std::max(width[3], r.defaultValue.size());
  }
  for (const Row& r : rows)
    std::printf("  %-*s  %-*s  %-*s  %-*s  %s\n", int(width[0]), r.id.c_str(), int(width[1]), r.name.c_str(),
                int(width[2]), r.range.c_str(), int(width[3]), r.defaultValue.c_str(), r.shown.c_str());
}

}  // namespace

// Rejects any positional argument, loads the chosen or default library, prints its description,
// then the parameters of a short-lived instance.
int runInfo(const std::vector<std::string>& args) {
  const Arguments arguments(args, {{kPluginOption, true}});
  if (!arguments.positional().empty())
    throw UsageError("info takes no arguments, but was given \"" + arguments.positional().front() + "\"");
  const std::optional<std::string> chosen = arguments.last(kPluginOption);

  PluginLibrary library(chosen ? pathFromUtf8(*chosen) : PluginLibrary::defaultPath());
  const AAX_IPluginDescription& description = library.description();

  std::printf("library %s\n", pathToUtf8(library.path()).c_str());
  std::string packages;
  for (int32_t i = 0; i < description.NumPackageNames(); ++i)
    packages += (i ? ", " : "") + quoted(description.PackageName(i));
  std::printf("package names: %s\n", packages.empty() ? "none" : packages.c_str());
  std::printf("manufacturer: %s\n",
              description.ManufacturerName() ? quoted(description.ManufacturerName()).c_str() : "none");
  uint32_t version = 0;
  // The version is printed in both hex and decimal when the description gives one.
  if (description.GetPackageVersion(&version))
    std::printf("package version: %s (%u)\n", hex(version).c_str(), static_cast<unsigned>(version));
  else
    std::printf("package version: none\n");
  for (int32_t e = 0; e < description.NumEffects(); ++e) printEffect(description, e);

  // The host parameters exist once an instance is initialised; every component has the same.
  const std::vector<Component> found = components(library.effect());
  // An instance needs a component with a render procedure, so without one the parameters cannot be
  // listed.
  if (found.empty()) throw HostError("the plug-in's effect has no component with a render procedure");
  std::vector<HostParameter> parameters;
  {
    // The instance lives only inside this block, so it is uninitialised and released before the
    // table is printed from the copied list.
    PluginInstance instance(library, found.front(), 48000.0);
    parameters = instance.parameters();
  }
  printParameters(parameters);
  std::fflush(stdout);
  return kExitOk;
}

}  // namespace qv
