// State files: the header, the bare chunks of older files, and reading and writing them whole.

#include "host/statefile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "host/cli.h"
#include "host/library.h"

namespace qv {

namespace {

constexpr std::uint8_t kMagic[8] = {'Q', 'V', 'S', 'T', 'A', 'T', 'E', 0};
// A file is read only up to this limit plus one byte. That extra byte is how readStateFile tells
// that a file is larger than the limit.
constexpr std::size_t kReadLimit = 65536;

// Reads four bytes at pos, first byte highest, the order used for the header's codes. Nothing is
// bounds-checked; callers must hold pos + 4 within the vector.
std::uint32_t bigEndian(const ChunkBytes& bytes, std::size_t pos) {
  return (std::uint32_t{bytes[pos]} << 24) | (std::uint32_t{bytes[pos + 1]} << 16) |
         (std::uint32_t{bytes[pos + 2]} << 8) | std::uint32_t{bytes[pos + 3]};
}

std::uint32_t littleEndian(const ChunkBytes& bytes, std::size_t pos) {
  return (std::uint32_t{bytes[pos + 3]} << 24) | (std::uint32_t{bytes[pos + 2]} << 16) |
         (std::uint32_t{bytes[pos + 1]} << 8) | std::uint32_t{bytes[pos]};
}

void putBigEndian(ChunkBytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putLittleEndian(ChunkBytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The file starts as a header does, though it may stop inside it.
bool startsWithMagic(const ChunkBytes& file) {
  // A file that is a prefix of the magic counts as a header. A five-byte file matching it
  // therefore fails as a cut-short header, not as a bare chunk. An empty file goes the bare-chunk
  // way and fails there.
  const std::size_t n = std::min(file.size(), sizeof kMagic);
  return n > 0 && std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n), kMagic);
}

}  // namespace

std::string byteCountText(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

ChunkBytes parseStateFile(const ChunkBytes& file, const std::string& shown) {
  if (!startsWithMagic(file)) {
    // Without a header, only a file of exactly the chunk's size is taken, and it is returned as it
    // is.
    if (file.size() == kStateChunkSize) return file;
    throw HostError(shown + " is not a Quovan state: it has no state header, and a bare state chunk has " +
                    byteCountText(kStateChunkSize) + ", not " + std::to_string(file.size()));
  }
  if (file.size() < kStateHeaderSize)
    throw HostError(shown + " is not a whole Quovan state: its header stops after " + byteCountText(file.size()) +
                    " of " + std::to_string(kStateHeaderSize));

  // The offsets follow the header layout: codes from 8, 12 and 16 read big-endian, and the size at
  // 20 read little-endian.
  const AAX_CTypeID manufacturer = bigEndian(file, 8);
  const AAX_CTypeID product = bigEndian(file, 12);
  const AAX_CTypeID id = bigEndian(file, 16);
  const std::uint32_t size = littleEndian(file, 20);
  if (manufacturer != kStateManufacturerID || product != kStateProductID)
    throw HostError(shown + " is the state of another plug-in (manufacturer " + fourCharCodeText(manufacturer) +
                    ", product " + fourCharCodeText(product) + "), not of Quovan (manufacturer " +
                    fourCharCodeText(kStateManufacturerID) + ", product " + fourCharCodeText(kStateProductID) + ")");
  if (id != kStateChunkID)
    throw HostError(shown + " holds a chunk " + fourCharCodeText(id) + ", not Quovan's state chunk " +
                    fourCharCodeText(kStateChunkID));
  if (size != kStateChunkSize)
    throw HostError(shown + " holds a state chunk of " + byteCountText(size) + ", but Quovan's has " +
                    byteCountText(kStateChunkSize));
  // This cannot underflow, because the file is known to hold the whole header. For example, a
  // 164-byte file leaves 140 bytes, as the size requires.
  const std::size_t follow = file.size() - kStateHeaderSize;
  if (follow < size)
    throw HostError(shown + " is not a whole Quovan state: its chunk stops after " + byteCountText(follow) + " of " +
                    std::to_string(size));
  if (follow > size)
    throw HostError(shown + " is not a Quovan state as this host writes them: its chunk is followed by " +
                    byteCountText(follow - size));
  return ChunkBytes(file.begin() + kStateHeaderSize, file.end());
}

ChunkBytes stateFileBytes(const ChunkBytes& chunk) {
  ChunkBytes out(std::begin(kMagic), std::end(kMagic));
  putBigEndian(out, kStateManufacturerID);
  putBigEndian(out, kStateProductID);
  putBigEndian(out, kStateChunkID);
  // The size field is the chunk's real size, and the codes written are always the constants. A
  // chunk of any other size therefore produces a file that parseStateFile refuses.
  putLittleEndian(out, static_cast<std::uint32_t>(chunk.size()));
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

ChunkBytes readStateFile(const std::string& shown) {
  namespace fs = std::filesystem;
  const fs::path path = pathFromUtf8(shown);
  std::error_code ec;
  // The error code is ignored. If the folder check fails, the open below reports instead.
  if (fs::is_directory(path, ec)) throw HostError("cannot read " + shown + ": it is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError("cannot read " + shown + ": " + (fs::exists(path, ec) ? "it cannot be opened" : "no such file"));
  // Enough to tell what the file is; a large file (or an endless device) is not read whole.
  ChunkBytes file(kReadLimit + 1);
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (in.bad()) throw HostError("cannot read " + shown);
  // gcount gives the bytes actually read, so a short file shrinks the buffer to its true size.
  file.resize(static_cast<std::size_t>(in.gcount()));
  // A size above the limit means the one extra byte was read. A file of exactly the limit passes
  // on to parsing, which refuses it by size.
  if (file.size() > kReadLimit)
    throw HostError(shown + " is not a Quovan state: it holds more than " + byteCountText(kReadLimit) +
                    ", but a state file holds " + byteCountText(kStateHeaderSize + kStateChunkSize));
  return parseStateFile(file, shown);
}

void writeStateFile(const std::string& shown, const ChunkBytes& chunk) {
  // The header is built in memory and handed over whole, so the full file is written in one go.
  writeWholeFile(shown, stateFileBytes(chunk));
}

}  // namespace qv
