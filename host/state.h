#pragma once

// The instance's state chunk as the host keeps it: saved and restored through the chunk
// requests, and kept in a file that holds the chunk's bytes and nothing else.

#include <cstdint>
#include <string>
#include <vector>

#include "AAX_IACFEffectParameters.h"

namespace qv {

using ChunkBytes = std::vector<std::uint8_t>;

// The identifier of the instance's first chunk. Throws HostError when it keeps none.
AAX_CTypeID stateChunkID(AAX_IACFEffectParameters_V4& effect);
// The instance's state as it stands. Throws HostError.
ChunkBytes saveState(AAX_IACFEffectParameters_V4& effect);
// Hands bytes to the instance as its state; shown names them in the message when the instance
// refuses them, in which case nothing has changed. Throws HostError.
void restoreState(AAX_IACFEffectParameters_V4& effect, const ChunkBytes& bytes, const std::string& shown);

// The whole file; throws HostError naming it when it cannot be read.
ChunkBytes readStateFile(const std::string& shown);
// Nothing appears at the path unless the whole chunk was written; an existing file is replaced.
void writeStateFile(const std::string& shown, const ChunkBytes& bytes);

}  // namespace qv
