#pragma once

// Finding the editor's images and font among a module's embedded resources: Windows resources of
// the DLL, or on Linux the table linked into the shared library. Both are reached through the
// same IResourceSource interface, so the lookup below is one piece of code on every platform.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace iplug::igraphics {

// Bytes of one embedded resource; they live as long as the module.
struct ResourceBytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

class IResourceSource {
public:
  virtual ~IResourceSource() = default;
  // Calls visit with each stored name of the resources of type ("PNG", "TTF"), in the order the
  // module keeps them, until visit returns false. Stored names include their enclosing quotes.
  virtual void EnumNames(const char* type, const std::function<bool(const char* storedName)>& visit) const = 0;
  // The bytes stored under storedName (quotes included) and type; empty when there is none.
  virtual ResourceBytes Load(const char* type, const char* storedName) const = 0;
};

// The resources embedded in the module whose handle is given (gModuleHandle of the plug-in
// library): on Windows the module's resources of language 2057, on Linux the table linked into
// the module. A null handle, or a module without resources, has none.
class ModuleResources final : public IResourceSource {
public:
  explicit ModuleResources(void* moduleHandle) : mModule(moduleHandle) {}
  void EnumNames(const char* type, const std::function<bool(const char* storedName)>& visit) const override;
  ResourceBytes Load(const char* type, const char* storedName) const override;

private:
  void* mModule;
};

// What a lookup found: an embedded resource, or the contents of a file at the candidate's path.
struct LocatedResource {
  bool found = false;
  int scale = 0;               // the candidate scale that matched (1 for a font)
  std::string candidate;       // the candidate name that matched
  std::string storedName;      // the resource's stored name with its quotes; empty for a file
  ResourceBytes bytes;         // the embedded bytes; empty for a file, whose bytes are fileData
  std::vector<std::uint8_t> fileData;

  const std::uint8_t* Data() const { return storedName.empty() ? fileData.data() : bytes.data; }
  std::size_t Size() const { return storedName.empty() ? fileData.size() : bytes.size; }
};

// Smallest size of a resource that counts as present.
inline constexpr std::size_t kMinResourceSize = 8;

// ceil(screenScale), at least 1.
int TargetScale(float screenScale);
// Candidate scales for a target scale: the target, then 3 unless it is the target, then 2 and 1
// leaving out the target. 1 -> 1, 3, 2; 2 -> 2, 3, 1; 3 -> 3, 2, 1; 5 -> 5, 3, 2, 1.
std::vector<int> CandidateScales(int targetScale);
// "BG.png" at 1; "BG@2x.png" at 2 (file name without its extension, "@", scale, "x", extension).
std::string CandidateName(const std::string& fileName, int scale);
// "PNG" for "BG@2x.png": the extension in upper case.
std::string ResourceType(const std::string& fileName);

// One candidate: the first stored name of its type that equals the candidate once its first and
// last characters are dropped, compared in lower case; a match of fewer than kMinResourceSize
// bytes counts as missing. Without a usable match, an existing file at the candidate's path.
LocatedResource LocateCandidate(const IResourceSource& source, const std::string& candidate, int scale);
// A bitmap: the candidates of CandidateScales(targetScale) in order, the first found wins.
LocatedResource LocateBitmap(const IResourceSource& source, const std::string& fileName, int targetScale);
// A font: its file name is the only candidate.
LocatedResource LocateFont(const IResourceSource& source, const std::string& fileName);

}  // namespace iplug::igraphics
