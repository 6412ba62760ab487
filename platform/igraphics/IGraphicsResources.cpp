/*
 * Finds an image or font file's bytes for the editor, first among the module's embedded resources
 * and then on disk. ModuleResources reaches the resources through the system resource API on
 * Windows, and elsewhere through a table linked into the shared library. Both paths accept only
 * entries of language 2057. LocateBitmap builds one candidate name per scale, in the order
 * CandidateScales gives, and asks LocateCandidate for each in turn. LocateCandidate matches a
 * candidate against the stored names case-insensitively, ignoring their enclosing quotes, and
 * falls back to reading a file at the candidate's path.
 */
#include "platform/igraphics/IGraphicsResources.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>

#  include <cstring>

#  include "platform/igraphics/EmbeddedResources.h"

// Weak, so a library linked without a resource table still links. The symbol's address is then
// null, which TableOf checks before using it.
extern "C" __attribute__((weak, visibility("hidden")))
const iplug::igraphics::EmbeddedResourceTable QV_EMBEDDED_RESOURCES_SYMBOL;
#endif

namespace iplug::igraphics {

namespace {

// ASCII only: resource names are ASCII, and the locale must not change what matches.
std::string Lower(std::string_view s)
{
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Position of the extension's dot in the last path component, or npos.
std::size_t ExtensionDot(const std::string& fileName)
{
  // The dot must lie after the last separator: for "a.b/c" the dot is at 1 and the separator at 3,
  // so there is no extension.
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t sep = fileName.find_last_of("/\\");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out)
{
  std::error_code ec;
  // The error_code overload does not throw; a missing path or a directory simply yields false.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reading to the end sets eof and fail, so only bad counts as a failed read.
  return !in.bad();
}

#if defined(_WIN32)

constexpr WORD kLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK);  // 2057

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names)
{
  // Resources named by integer ID have no string name to match and are skipped; returning TRUE
  // keeps the enumeration going.
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::string>*>(names)->emplace_back(name);
  return TRUE;
}

#else

// The table linked into the module whose load address is given, if that module has one.
const EmbeddedResourceTable* TableOf(void* module)
{
  const EmbeddedResourceTable* table = &QV_EMBEDDED_RESOURCES_SYMBOL;
  if (module == nullptr || table == nullptr) return nullptr;
  Dl_info info{};
  // dladdr reports the base address of the module that holds the table; a table belonging to any
  // other module does not count.
  if (dladdr(table, &info) == 0 || info.dli_fbase != module) return nullptr;
  return table;
}

#endif

}  // namespace

#if defined(_WIN32)

void ModuleResources::EnumNames(const char* type, const std::function<bool(const char*)>& visit) const
{
  if (mModule == nullptr) return;
  const auto module = static_cast<HMODULE>(mModule);
  // Names first, visits after: visit may throw, which must not cross the system's callback.
  std::vector<std::string> names;
  // The names are listed whatever their language, so the FindResourceExA test below keeps only
  // those that exist in kLanguage.
  EnumResourceNamesA(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names));
  for (const std::string& name : names)
    if (FindResourceExA(module, type, name.c_str(), kLanguage) != nullptr && !visit(name.c_str())) return;
}

ResourceBytes ModuleResources::Load(const char* type, const char* storedName) const
{
  if (mModule == nullptr) return {};
  const auto module = static_cast<HMODULE>(mModule);
  HRSRC info = FindResourceExA(module, type, storedName, kLanguage);
  if (info == nullptr) return {};
  HGLOBAL handle = LoadResource(module, info);
  const void* data = handle != nullptr ? LockResource(handle) : nullptr;
  if (data == nullptr) return {};
  // The locked data stays mapped as long as the module is loaded, so ResourceBytes can point into
  // it without copying.
  return {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(SizeofResource(module, info))};
}

#else

void ModuleResources::EnumNames(const char* type, const std::function<bool(const char*)>& visit) const
{
  const EmbeddedResourceTable* table = TableOf(mModule);
  if (table == nullptr) return;
  for (std::size_t i = 0; i < table->count; ++i) {
    const EmbeddedResource& e = table->entries[i];
    // 2057 is the same language value as kLanguage on Windows, so both platforms select the same
    // entries.
    if (e.language == 2057 && std::strcmp(e.type, type) == 0 && !visit(e.name)) return;
  }
}

ResourceBytes ModuleResources::Load(const char* type, const char* storedName) const
{
  const EmbeddedResourceTable* table = TableOf(mModule);
  if (table == nullptr) return {};
  for (std::size_t i = 0; i < table->count; ++i) {
    const EmbeddedResource& e = table->entries[i];
    if (e.language == 2057 && std::strcmp(e.type, type) == 0 && std::strcmp(e.name, storedName) == 0)
      return {e.begin, static_cast<std::size_t>(e.end - e.begin)};
  }
  return {};
}

#endif

int TargetScale(float screenScale)
{
  // Also NaN. Screens stop well short of the cap, which keeps the conversion defined.
  if (!(screenScale > 1.0f)) return 1;
  if (screenScale > 64.0f) return 64;
  return static_cast<int>(std::ceil(screenScale));
}

std::vector<int> CandidateScales(int targetScale)
{
  // A target below 1 is treated as 1, so 0 gives the scales 1, 3, 2.
  const int target = targetScale < 1 ? 1 : targetScale;
  std::vector<int> scales{target};
  if (target != 3) scales.push_back(3);
  for (int s = 2; s >= 1; --s)
    if (s != target) scales.push_back(s);
  return scales;
}

std::string CandidateName(const std::string& fileName, int scale)
{
  if (scale == 1) return fileName;
  const std::size_t dot = ExtensionDot(fileName);
  // Without an extension the scale suffix goes at the end: "BG" at scale 2 becomes "BG@2x".
  const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
  return stem + "@" + std::to_string(scale) + "x" + ext;
}

std::string ResourceType(const std::string& fileName)
{
  const std::size_t dot = ExtensionDot(fileName);
  // An empty type means the name has no extension; LocateCandidate then skips the embedded lookup
  // and tries only the file.
  std::string type = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
  for (char& c : type)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return type;
}

LocatedResource LocateCandidate(const IResourceSource& source, const std::string& candidate, int scale)
{
  LocatedResource found;
  found.scale = scale;
  found.candidate = candidate;

  const std::string type = ResourceType(candidate);
  if (!type.empty()) {
    const std::string wanted = Lower(candidate);
    std::string match;
    source.EnumNames(type.c_str(), [&](const char* storedName) {
      const std::string_view name(storedName);
      if (name.size() < 2 || Lower(name.substr(1, name.size() - 2)) != wanted) return true;
      match = storedName;
      return false;
    });
    // Only the first matching name is loaded. If it is too small, no later match is tried; the
    // lookup goes straight to the file.
    if (!match.empty()) {
      const ResourceBytes bytes = source.Load(type.c_str(), match.c_str());
      if (bytes.data != nullptr && bytes.size >= kMinResourceSize) {
        found.found = true;
        found.storedName = match;
        found.bytes = bytes;
        return found;
      }
    }
  }

  // A relative candidate is resolved against the process's current working directory.
  if (!candidate.empty() && ReadFile(candidate, found.fileData)) {
    found.found = true;
    return found;
  }
  // A failed lookup returns a default result, with found false, scale 0 and an empty candidate.
  return LocatedResource{};
}

LocatedResource LocateBitmap(const IResourceSource& source, const std::string& fileName, int targetScale)
{
  for (int scale : CandidateScales(targetScale)) {
    LocatedResource r = LocateCandidate(source, CandidateName(fileName, scale), scale);
    // The result's scale tells the caller which resolution was actually found, which may differ
    // from the target.
    if (r.found) return r;
  }
  return {};
}

LocatedResource LocateFont(const IResourceSource& source, const std::string& fileName)
{
  // Fonts are looked up only under their own name, with no scaled variants.
  return LocateCandidate(source, fileName, 1);
}

}  // namespace iplug::igraphics
