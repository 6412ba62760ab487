// The editor's resources as a module embeds them (Windows resources or the Linux table, linked
// into this program by qv_add_embedded_resources): every stored name, type, language and byte,
// and the lookup through ModuleResources.

#include "platform/igraphics/IGraphicsResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#ifndef QV_RESOURCES_DIR
#  error "QV_RESOURCES_DIR: the folder of the resource files"
#endif

namespace {

using iplug::igraphics::LocateBitmap;
using iplug::igraphics::LocatedResource;
using iplug::igraphics::LocateFont;
using iplug::igraphics::ModuleResources;
using iplug::igraphics::ResourceBytes;
using iplug::igraphics::TargetScale;

// Each row describes one embedded file: its name in QV_RESOURCES_DIR, its resource type, and its
// stored name, which is upper-cased and wrapped in quotes.
struct Expected {
  const char* file;
  const char* type;
  const char* stored;
  unsigned width, height;  // pixels; 0 for the font
};

// There are nine PNG rows and one TTF row, matching the name counts checked below. Adding a row
// means changing those counts.
const Expected kResources[] = {
    {"BG.png", "PNG", "\"BG@2X.PNG\"", 2030, 459},
    {"SKNOB.png", "PNG", "\"SKNOB@2X.PNG\"", 118, 7198},
    {"BKNOB.png", "PNG", "\"BKNOB@2X.PNG\"", 200, 12200},
    {"BY.png", "PNG", "\"BY@2X.PNG\"", 92, 100},
    {"EXT.png", "PNG", "\"EXT@2X.PNG\"", 92, 100},
    {"SLAM.png", "PNG", "\"SLAM@2X.PNG\"", 92, 100},
    {"OVER.png", "PNG", "\"OVER@2X.PNG\"", 368, 76},
    {"VUBACK.png", "PNG", "\"VUBACK@2X.PNG\"", 476, 534},
    {"NEEDLE.png", "PNG", "\"NEEDLE@2X.PNG\"", 330, 13115},
    {"Roboto-Regular.ttf", "TTF", "\"ROBOTO-REGULAR.TTF\"", 0, 0},
};

// This returns the handle of the module this test is linked into. On Windows a null argument gives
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

// The whole file is read as raw bytes. A missing file yields an empty vector, which the test
// rejects rather than compare against.
std::vector<std::uint8_t> FileBytes(const char* name)
{
  std::ifstream in(std::string(QV_RESOURCES_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores IHDR fields most significant byte first; for example, bytes 00 00 07 EE give 0x7EE =
// 2030.
unsigned BigEndian32(const std::uint8_t* p)
{
  return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}

TEST(EmbeddedResources, EveryResourceIsStoredUnderItsQuotedNameWithTheFilesBytes)
{
  const ModuleResources res(OwnModule());
  std::set<std::string> names[2];
  // Index 0 collects the PNG names and index 1 the TTF names. Returning true asks for the
  // enumeration to continue.
  res.EnumNames("PNG", [&](const char* n) { return names[0].insert(n), true; });
  res.EnumNames("TTF", [&](const char* n) { return names[1].insert(n), true; });
  EXPECT_EQ(names[0].size(), 9u);
  EXPECT_EQ(names[1].size(), 1u);

  for (const Expected& e : kResources) {
    SCOPED_TRACE(e.stored);
    // The result of strcmp(...) == 0 is a bool and selects the set: true (1) for TTF, false (0)
    // for PNG.
    EXPECT_EQ(names[std::strcmp(e.type, "TTF") == 0].count(e.stored), 1u);
    const ResourceBytes b = res.Load(e.type, e.stored);
    const std::vector<std::uint8_t> file = FileBytes(e.file);
    ASSERT_FALSE(file.empty()) << "cannot read " << e.file;
    ASSERT_EQ(b.size, file.size());
    // The bytes are compared only after the sizes proved equal, so memcmp never reads past either
    // buffer.
    EXPECT_EQ(std::memcmp(b.data, file.data(), file.size()), 0);
    if (e.width != 0) {
      // PNG signature, then IHDR: width, height, 8 bits, colour type 6 (RGBA), not interlaced.
      ASSERT_GE(b.size, 33u);
      EXPECT_EQ(std::memcmp(b.data, "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), 0);
      // Width sits at byte 16, after the 8-byte signature, the 4-byte chunk length and the 4-byte
      // "IHDR"; height follows at 20.
      EXPECT_EQ(BigEndian32(b.data + 16), e.width);
      EXPECT_EQ(BigEndian32(b.data + 20), e.height);
      EXPECT_EQ(b.data[24], 8);
      EXPECT_EQ(b.data[25], 6);
      // Byte 28 is the interlace method, which comes after the compression and filter bytes at 26
      // and 27.
      EXPECT_EQ(b.data[28], 0);
    }
  }
  EXPECT_EQ(res.Load("PNG", "BG@2X.PNG").data, nullptr);  // the quotes are part of the name
  // The correct stored name under the wrong type is not found: each type is looked up among its
  // own resources only.
  EXPECT_EQ(res.Load("TTF", "\"BG@2X.PNG\"").data, nullptr);
}

TEST(EmbeddedResources, LookupFindsTheDoubleResolutionImagesAndTheFont)
{
  const ModuleResources res(OwnModule());
  for (float screen : {1.0f, 2.0f, 3.0f}) {
    for (const Expected& e : kResources) {
      if (e.width == 0) continue;
      const LocatedResource r = LocateBitmap(res, e.file, TargetScale(screen));
      ASSERT_TRUE(r.found) << e.file << " at screen scale " << screen;
      // Only the @2X images are stored, so every screen scale ends on scale 2. Target 1 tries 1,
      // 3, 2 and target 3 tries 3, 2.
      EXPECT_EQ(r.scale, 2);
      EXPECT_EQ(r.storedName, e.stored);
    }
  }
  const LocatedResource font = LocateFont(res, "Roboto-Regular.ttf");
  ASSERT_TRUE(font.found);
  EXPECT_EQ(font.storedName, "\"ROBOTO-REGULAR.TTF\"");
  EXPECT_EQ(font.Size(), FileBytes("Roboto-Regular.ttf").size());
}

TEST(EmbeddedResources, OnlyTheModuleThatHoldsThemSeesThem)
{
  int names = 0;
  // A null module has nothing to enumerate.
  ModuleResources(nullptr).EnumNames("PNG", [&](const char*) { return ++names, true; });
  EXPECT_EQ(names, 0);
#if defined(_WIN32)
  const void* other = GetModuleHandleW(L"kernel32.dll");
#else
  Dl_info info{};
  // The other module is the one that defines std::strcmp, and it must differ from this program's
  // module for the check to mean anything.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::strcmp), &info), 0);
  const void* other = info.dli_fbase;
#endif
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, OwnModule());
  ModuleResources(const_cast<void*>(other)).EnumNames("PNG", [&](const char*) { return ++names, true; });
  EXPECT_EQ(names, 0);
  // Even the correct type and quoted name load nothing from a module that does not hold the
  // resources.
  EXPECT_EQ(ModuleResources(const_cast<void*>(other)).Load("PNG", "\"BG@2X.PNG\"").data, nullptr);
}

#if defined(_WIN32)
// This is the EnumResourceLanguagesA callback: the last argument carries the vector to fill, and
// TRUE continues the enumeration.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out)
{
  reinterpret_cast<std::vector<WORD>*>(out)->push_back(language);
  return TRUE;
}

TEST(EmbeddedResources, WindowsResourcesCarryLanguage2057Only)
{
  const auto module = static_cast<HMODULE>(OwnModule());
  for (const Expected& e : kResources) {
    std::vector<WORD> languages;
    // The return value is not checked, but a failed enumeration leaves the vector empty and the
    // size assertion catches it.
    EnumResourceLanguagesA(module, e.type, e.stored, CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    ASSERT_EQ(languages.size(), 1u) << e.stored;
    EXPECT_EQ(languages[0], 2057) << e.stored;
  }
}
#endif

}  // namespace
