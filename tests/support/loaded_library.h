#pragma once

// A plug-in library as a host holds it: loaded by path, reached only through the names it exports.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <elf.h>
#endif

namespace qvtest {

class Library {
public:
  explicit Library(std::string path) : mPath(std::move(path))
  {
#if defined(_WIN32)
    // The build tree's path, as Wine sees it.
    std::string windowsPath = mPath[0] == '/' ? "Z:" + mPath : mPath;
    for (char& c : windowsPath)
      if (c == '/') c = '\\';
    mHandle = LoadLibraryA(windowsPath.c_str());
#else
    mHandle = dlopen(mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  }
  ~Library()
  {
#if defined(_WIN32)
    if (mHandle) FreeLibrary(mHandle);
#else
    if (mHandle) dlclose(mHandle);
#endif
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Loaded() const { return mHandle != nullptr; }
  void* Find(const char* name) const
  {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(mHandle, name));
#else
    return dlsym(mHandle, name);
#endif
  }
  template <typename F>
  F Entry(const char* name) const
  {
    return reinterpret_cast<F>(Find(name));
  }

  // Where the library lies in memory: its module handle on Windows, its load address elsewhere.
  void* Base() const
  {
#if defined(_WIN32)
    return reinterpret_cast<void*>(mHandle);
#else
    Dl_info info{};
    return dladdr(Find("ACFStartup"), &info) ? info.dli_fbase : nullptr;
#endif
  }

  // Every name the library exports; the linker's markers of the data segment, which carry no code,
  // are left out.
  std::set<std::string> Exports() const
  {
    std::set<std::string> names;
#if defined(_WIN32)
    const auto* base = reinterpret_cast<const uint8_t*>(mHandle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.Size == 0) return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* nameTable = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(reinterpret_cast<const char*>(base + nameTable[i]));
    // Exports by number alone would not show as names.
    if (exports->NumberOfFunctions != exports->NumberOfNames) names.insert("(export by number)");
#else
    // The defined, visible symbols of the file's dynamic symbol table.
    std::ifstream file(mPath, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(image.data() + header->e_shoff);
    for (int s = 0; s < header->e_shnum; ++s) {
      if (sections[s].sh_type != SHT_DYNSYM) continue;
      const char* strings = image.data() + sections[sections[s].sh_link].sh_offset;
      const auto* symbols = reinterpret_cast<const Elf64_Sym*>(image.data() + sections[s].sh_offset);
      for (size_t i = 1; i < sections[s].sh_size / sizeof(Elf64_Sym); ++i) {
        const Elf64_Sym& sym = symbols[i];
        if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL ||
            ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT)
          continue;
        names.insert(strings + sym.st_name);
      }
    }
    for (const char* marker : {"_edata", "_end", "__bss_start"}) names.erase(marker);
#endif
    return names;
  }

private:
  std::string mPath;
#if defined(_WIN32)
  HMODULE mHandle = nullptr;
#else
  void* mHandle = nullptr;
#endif
};

}  // namespace qvtest
