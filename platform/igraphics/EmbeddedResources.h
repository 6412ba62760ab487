#pragma once

// The layout of the resource table that the build links into a module on Linux (see
// resources/CMakeLists.txt, which generates it from the files in resources/). Windows modules
// carry ordinary Windows resources instead.

#include <cstddef>
#include <cstdint>

namespace iplug::igraphics {

struct EmbeddedResource {
  const char* type;             // "PNG", "TTF"
  const char* name;             // stored name, enclosing quotes included
  std::uint16_t language;       // 2057, English (United Kingdom)
  const std::uint8_t* begin;
  const std::uint8_t* end;
};

struct EmbeddedResourceTable {
  const EmbeddedResource* entries;
  std::size_t count;
};

}  // namespace iplug::igraphics

// The table's symbol, qvEmbeddedResources, has hidden visibility: each module sees its own
// table only. The lookup declares it weak, so a module built without a table simply has none.
#define QV_EMBEDDED_RESOURCES_SYMBOL qvEmbeddedResources
