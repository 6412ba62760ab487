// The resource lookup: candidate scales and names, the stored-name match, the 8-byte minimum and
// the file fallback, against a resource source that records what it is asked.

#include "platform/igraphics/IGraphicsResources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

namespace {

using iplug::igraphics::CandidateName;
using iplug::igraphics::CandidateScales;
using iplug::igraphics::IResourceSource;
using iplug::igraphics::LocateBitmap;
using iplug::igraphics::LocatedResource;
using iplug::igraphics::LocateFont;
using iplug::igraphics::ModuleResources;
using iplug::igraphics::ResourceBytes;
using iplug::igraphics::ResourceType;
using iplug::igraphics::TargetScale;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Resources by type, in the order added; records every enumeration and load.
class FakeSource final : public IResourceSource {
public:
  // Every byte of an entry is set to its position plus one, so each entry's bytes differ from the
  // entries before it. The method returns *this so calls can be chained.
  FakeSource& Add(const std::string& type, const std::string& storedName, std::size_t size)
  {
    mEntries.push_back({type, storedName, std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(mEntries.size() + 1))});
    return *this;
  }

  // Each call is recorded, even one that finds nothing. Visiting stops as soon as visit returns
  // false, which lets a lookup stop at its first match.
  void EnumNames(const char* type, const std::function<bool(const char*)>& visit) const override
  {
    enumerated.emplace_back(type);
    for (const Entry& e : mEntries)
      if (e.type == type && !visit(e.name.c_str())) return;
  }

  // The name is recorded before searching, so misses show up in loaded too. Matching is exact and
  // case-sensitive on both type and stored name, and a miss returns empty bytes.
  ResourceBytes Load(const char* type, const char* storedName) const override
  {
    loaded.emplace_back(storedName);
    for (const Entry& e : mEntries)
      if (e.type == type && e.name == storedName) return {e.bytes.data(), e.bytes.size()};
    return {};
  }

  // Comparing a result's Data() with this pointer shows that the lookup hands out the source's own
  // storage rather than a copy.
  const std::uint8_t* DataOf(const std::string& storedName) const
  {
    for (const Entry& e : mEntries)
      if (e.name == storedName) return e.bytes.data();
    return nullptr;
  }

  // These are mutable because EnumNames and Load are const overrides that still have to record
  // each call.
  mutable std::vector<std::string> enumerated;
  mutable std::vector<std::string> loaded;

private:
  struct Entry {
    std::string type, name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Entry> mEntries;
};

// Runs a test in an empty folder of its own, so that the file fallback sees only what the test
// puts there.
class InTempFolder : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The old folder is saved, and a folder named after the suite and test is emptied of any
    // earlier run's leftovers before the test moves into it.
    mOld = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mDir = std::filesystem::temp_directory_path() /
           (std::string("qv_resources_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(mDir);
    std::filesystem::create_directories(mDir);
    std::filesystem::current_path(mDir);
  }
  void TearDown() override
  {
    // The working folder is restored before removal, so the program is not left inside the folder
    // being deleted.
    std::filesystem::current_path(mOld);
    std::filesystem::remove_all(mDir);
  }
  static void WriteFile(const std::string& name, const std::string& contents)
  {
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // lookup reads it.
    std::ofstream(name, std::ios::binary) << contents;
  }

private:
  std::filesystem::path mOld, mDir;
};

TEST(ResourceNames, TargetScaleIsTheCeilingOfTheScreenScaleAndAtLeastOne)
{
  // TargetScale rounds up and is never below 1: 1.25 gives 2 and 2.0001 gives 3, while 0, negative
  // values and NaN all give 1.
  const std::pair<float, int> cases[] = {{1.0f, 1}, {1.25f, 2}, {1.5f, 2}, {2.0f, 2}, {2.0001f, 3},
                                         {3.0f, 3}, {4.5f, 5},  {0.5f, 1}, {0.0f, 1},  {-2.0f, 1},
                                         {std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const auto& [screen, target] : cases) EXPECT_EQ(TargetScale(screen), target) << "screen scale " << screen;
  // Absurd scales stay defined.
  EXPECT_GE(TargetScale(std::numeric_limits<float>::infinity()), 5);
}

TEST(ResourceNames, CandidateScalesTryTheTargetThenThreeThenDownwards)
{
  // The order is the target, then 3 unless 3 is the target, then the remaining scales counting
  // down. For 1 this gives 1, 3, 2; for 5 it gives 5, 3, 2, 1, and 4 is never tried.
  EXPECT_THAT(CandidateScales(1), ElementsAre(1, 3, 2));
  EXPECT_THAT(CandidateScales(2), ElementsAre(2, 3, 1));
  EXPECT_THAT(CandidateScales(3), ElementsAre(3, 2, 1));
  EXPECT_THAT(CandidateScales(4), ElementsAre(4, 3, 2, 1));
  EXPECT_THAT(CandidateScales(5), ElementsAre(5, 3, 2, 1));
}

TEST(ResourceNames, CandidateNamesAndTypes)
{
  struct Case {
    const char* file;
    int scale;
    const char* candidate;
    const char* type;
  };
  // The "@Nx" goes before the last dot of the final path part, and scale 1 leaves the name as it
  // is. The type is the upper-cased extension, or empty when there is none.
  const Case cases[] = {
      {"BG.png", 1, "BG.png", "PNG"},
      {"BG.png", 2, "BG@2x.png", "PNG"},
      {"SKNOB.png", 3, "SKNOB@3x.png", "PNG"},
      {"Roboto-Regular.ttf", 2, "Roboto-Regular@2x.ttf", "TTF"},
      {"a.b.Png", 2, "a.b@2x.Png", "PNG"},          // the last dot starts the extension
      {"img.v2/BG", 2, "img.v2/BG@2x", ""},         // a dot in a folder is no extension
      {"NOEXT", 5, "NOEXT@5x", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CandidateName(c.file, c.scale), c.candidate) << c.file << " at " << c.scale;
    EXPECT_EQ(ResourceType(c.candidate), c.type) << c.candidate;
  }
}

// Every candidate is stored but too small to count, so each one is loaded in turn: the loads are
// the candidates in the order they are tried.
TEST_F(InTempFolder, BitmapCandidatesAreTriedInOrder)
{
  FakeSource src;
  // At 7 bytes each entry is found but rejected, so every existing candidate is loaded. The empty
  // temp folder gives no file fallback either.
  for (const char* n : {"\"BG.PNG\"", "\"BG@2X.PNG\"", "\"BG@3X.PNG\"", "\"BG@5X.PNG\""}) src.Add("PNG", n, 7);
  const std::pair<int, std::vector<std::string>> cases[] = {
      {1, {"\"BG.PNG\"", "\"BG@3X.PNG\"", "\"BG@2X.PNG\""}},
      {2, {"\"BG@2X.PNG\"", "\"BG@3X.PNG\"", "\"BG.PNG\""}},
      {3, {"\"BG@3X.PNG\"", "\"BG@2X.PNG\"", "\"BG.PNG\""}},
      {5, {"\"BG@5X.PNG\"", "\"BG@3X.PNG\"", "\"BG@2X.PNG\"", "\"BG.PNG\""}},
  };
  for (const auto& [target, order] : cases) {
    src.loaded.clear();
    EXPECT_FALSE(LocateBitmap(src, "BG.png", target).found);
    EXPECT_THAT(src.loaded, ElementsAreArray(order)) << "target scale " << target;
  }
}

TEST(ResourceLookup, BackgroundAtScreenScaleOneIsServedByTheDoubleResolutionResource)
{
  FakeSource src;
  src.Add("PNG", "\"BG@2X.PNG\"", 600);

  const LocatedResource at1 = LocateBitmap(src, "BG.png", TargetScale(1.0f));
  ASSERT_TRUE(at1.found);
  EXPECT_EQ(at1.scale, 2);
  EXPECT_EQ(at1.candidate, "BG@2x.png");
  EXPECT_EQ(at1.storedName, "\"BG@2X.PNG\"");
  EXPECT_EQ(at1.storedName.size(), 11u);
  EXPECT_EQ(at1.Data(), src.DataOf("\"BG@2X.PNG\""));
  EXPECT_EQ(at1.Size(), 600u);
  EXPECT_THAT(src.enumerated, ElementsAre("PNG", "PNG", "PNG"));  // 1 and 3 fail first
  EXPECT_THAT(src.loaded, ElementsAre("\"BG@2X.PNG\""));

  src.enumerated.clear();
  src.loaded.clear();
  const LocatedResource at2 = LocateBitmap(src, "BG.png", TargetScale(2.0f));
  ASSERT_TRUE(at2.found);
  EXPECT_EQ(at2.scale, 2);
  EXPECT_THAT(src.enumerated, ElementsAre("PNG"));  // at once
  EXPECT_THAT(src.loaded, ElementsAre("\"BG@2X.PNG\""));
}

TEST(ResourceLookup, StoredNamesMatchWithoutTheirQuotesAndCaseInsensitively)
{
  struct Case {
    const char* type;
    const char* stored;
    bool found;
  };
  // Each stored name loses one character at each end before a case-insensitive comparison. An
  // unquoted name therefore fails, and so does one with a single quote or the empty quoted name.
  const Case cases[] = {
      {"PNG", "\"SKNOB@2X.PNG\"", true},
      {"PNG", "\"sknob@2x.png\"", true},
      {"PNG", "\"SkNoB@2x.PnG\"", true},
      {"PNG", "SKNOB@2X.PNG", false},     // without its quotes the name loses a letter at each end
      {"PNG", "\"SKNOB@2X.PNG", false},
      {"PNG", "\"SKNOB.PNG\"", false},    // the scale-1 name does not serve scale 2 ...
      {"TTF", "\"SKNOB@2X.PNG\"", false}, // ... and a type is looked up by its own resources only
      {"PNG", "\"\"", false},
  };
  for (const Case& c : cases) {
    FakeSource src;
    src.Add(c.type, c.stored, 100);
    const LocatedResource r = LocateBitmap(src, "SKNOB.png", 2);
    EXPECT_EQ(r.found && r.scale == 2 && r.storedName == c.stored, c.found) << c.type << " " << c.stored;
  }
}

TEST(ResourceLookup, FirstEqualStoredNameWinsAndIsLoadedWithItsQuotes)
{
  FakeSource src;
  // The stored entries are walked in enumeration order: the first name equal to the candidate is
  // the only one loaded, even though a later entry also matches.
  src.Add("PNG", "\"OTHER@2X.PNG\"", 100).Add("PNG", "\"bg@2x.png\"", 100).Add("PNG", "\"BG@2X.PNG\"", 100);
  const LocatedResource r = LocateBitmap(src, "BG.png", 2);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.storedName, "\"bg@2x.png\"");
  EXPECT_EQ(r.Data(), src.DataOf("\"bg@2x.png\""));
  EXPECT_THAT(src.loaded, ElementsAre("\"bg@2x.png\""));
}

TEST_F(InTempFolder, ResourceUnderEightBytesIsMissingAndTheFileIsUsed)
{
  WriteFile("BG@2x.png", "file at scale two");
  // Sizes 0, 1 and 7 are rejected, so the file for the same scale-2 candidate serves instead.
  // Sizes 8 and 9 are served from the stored resource.
  for (std::size_t size : {0u, 1u, 7u, 8u, 9u}) {
    FakeSource src;
    src.Add("PNG", "\"BG@2X.PNG\"", size);
    const LocatedResource r = LocateBitmap(src, "BG.png", 1);
    ASSERT_TRUE(r.found) << size;
    EXPECT_EQ(r.scale, 2) << size;
    if (size >= 8) {
      EXPECT_EQ(r.storedName, "\"BG@2X.PNG\"") << size;
      EXPECT_EQ(r.Size(), size);
    } else {
      EXPECT_THAT(r.storedName, IsEmpty()) << size;
      EXPECT_EQ(std::string(r.Data(), r.Data() + r.Size()), "file at scale two") << size;
      EXPECT_THAT(src.loaded, ElementsAre("\"BG@2X.PNG\""));  // the equal name was tried, not passed over
    }
  }
}

TEST_F(InTempFolder, FileFallbackIsTakenPerCandidateInTheCandidateOrder)
{
  // At screen scale 1 the file for scale 1 comes before the stored scale-2 image.
  WriteFile("BG.png", "scale one");
  // Each candidate tries the stored resource and then a file before the next candidate is tried.
  // Here the scale-1 file wins over the stored scale-2 image, and its 9 bytes are the length of
  // "scale one".
  FakeSource src;
  src.Add("PNG", "\"BG@2X.PNG\"", 100);
  const LocatedResource r = LocateBitmap(src, "BG.png", 1);
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.scale, 1);
  EXPECT_EQ(r.candidate, "BG.png");
  EXPECT_THAT(r.storedName, IsEmpty());
  EXPECT_EQ(r.fileData.size(), 9u);

  // A folder of the candidate's name is no file.
  std::filesystem::create_directory("KNOB.png");
  // The folder named KNOB.png is skipped as no file, and with an empty source nothing else can be
  // found.
  EXPECT_FALSE(LocateBitmap(FakeSource{}, "KNOB.png", 1).found);
  EXPECT_FALSE(LocateBitmap(FakeSource{}, "MISSING.png", 2).found);
}

TEST_F(InTempFolder, FontIsLookedUpByItsFileNameAlone)
{
  FakeSource src;
  // The PNG entry of the same name is ignored: only TTF is enumerated, and the font comes back at
  // scale 1.
  src.Add("PNG", "\"ROBOTO-REGULAR.TTF\"", 100).Add("TTF", "\"ROBOTO-REGULAR.TTF\"", 200);
  const LocatedResource r = LocateFont(src, "Roboto-Regular.ttf");
  ASSERT_TRUE(r.found);
  EXPECT_EQ(r.scale, 1);
  EXPECT_EQ(r.storedName, "\"ROBOTO-REGULAR.TTF\"");
  EXPECT_EQ(r.Size(), 200u);
  EXPECT_THAT(src.enumerated, ElementsAre("TTF"));

  // No scale suffix for a font.
  FakeSource scaled;
  scaled.Add("TTF", "\"ROBOTO-REGULAR@2X.TTF\"", 200);
  EXPECT_FALSE(LocateFont(scaled, "Roboto-Regular.ttf").found);

  // The eight-byte file is found even though the only stored font carries a scale suffix.
  WriteFile("Roboto-Regular.ttf", "glyphs!!");
  const LocatedResource file = LocateFont(scaled, "Roboto-Regular.ttf");
  ASSERT_TRUE(file.found);
  EXPECT_EQ(file.fileData.size(), 8u);
}

// This returns the handle of the module holding this test code. On Windows a null argument gives
// the executable; elsewhere dladdr gives the load base of the module that defines this function,
// or null if it fails.
void* OwnModule()
{
#if defined(_WIN32)
  return GetModuleHandleW(nullptr);
#else
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(&OwnModule), &info) != 0 ? info.dli_fbase : nullptr;
#endif
}

// This program links no resources: its module has none, and a null handle has none.
TEST_F(InTempFolder, ModuleWithoutResourcesHasNone)
{
  // Both this program and a null handle give no names and no bytes. With the temp folder empty,
  // the lookup finds no file to fall back on either.
  for (void* module : {OwnModule(), static_cast<void*>(nullptr)}) {
    const ModuleResources res(module);
    int names = 0;
    for (const char* type : {"PNG", "TTF"}) res.EnumNames(type, [&](const char*) { return ++names, true; });
    EXPECT_EQ(names, 0);
    EXPECT_EQ(res.Load("PNG", "\"BG@2X.PNG\"").data, nullptr);
    EXPECT_FALSE(LocateBitmap(res, "BG.png", 1).found);
  }
}

}  // namespace
