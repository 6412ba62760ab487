#pragma once

// The host's state files: Quovan's state chunk behind a small header that says what it is.
//
//   offset  size  content
//   0       8     "QVSTATE" and a zero byte
//   8       4     the plug-in's manufacturer code, first character first
//   12      4     the plug-in's product code, first character first
//   16      4     the chunk identifier, first character first
//   20      4     the chunk's size in bytes, little-endian
//   24            the chunk
//
// Files written before the header existed hold the bare chunk and nothing else; they are still
// read, but only at exactly the chunk's size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AAX.h"

namespace qv {

using ChunkBytes = std::vector<std::uint8_t>;

// What a state file is for: Quovan's codes as its description declares them, and its one chunk.
inline constexpr AAX_CTypeID kStateManufacturerID = AAX_MakeFourCC('Z', 'e', 'l', 'm');
inline constexpr AAX_CTypeID kStateProductID = AAX_MakeFourCC('Q', 'V', 'N', '1');
inline constexpr AAX_CTypeID kStateChunkID = AAX_MakeFourCC('Q', 'V', 'N', '1');
inline constexpr std::size_t kStateChunkSize = 140;
inline constexpr std::size_t kStateHeaderSize = 24;

// The chunk that a state file's bytes hold. Throws HostError, naming the file by shown, when the
// bytes are not a Quovan state: no header and not a bare chunk, a header cut short, another
// plug-in's codes, another chunk, or a chunk of another size than the header or Quovan's.
ChunkBytes parseStateFile(const ChunkBytes& file, const std::string& shown);
// A state file holding chunk: the header, then the chunk.
ChunkBytes stateFileBytes(const ChunkBytes& chunk);

// The chunk in the file; throws HostError naming it when it cannot be read or is not a state.
ChunkBytes readStateFile(const std::string& shown);
// Writes chunk with its header. Nothing appears at the path unless the whole file was written; an
// existing file is replaced. Throws HostError.
void writeStateFile(const std::string& shown, const ChunkBytes& chunk);

// "1 byte", "140 bytes": sizes for messages.
std::string byteCountText(std::size_t n);

}  // namespace qv
