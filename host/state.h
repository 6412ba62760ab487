#pragma once

// The instance's state chunk as the host keeps it: saved and restored through the chunk
// requests, and kept in state files (host/statefile.h).

#include <string>

#include "AAX_IACFEffectParameters.h"
#include "host/statefile.h"

namespace qv {

// The identifier of the instance's first chunk. Throws HostError when it keeps none.
AAX_CTypeID stateChunkID(AAX_IACFEffectParameters_V4& effect);
// The instance's state as it stands. Throws HostError.
ChunkBytes saveState(AAX_IACFEffectParameters_V4& effect);
// Hands bytes to the instance as its state; shown names them in the message when the instance
// refuses them, in which case nothing has changed. Throws HostError.
void restoreState(AAX_IACFEffectParameters_V4& effect, const ChunkBytes& bytes, const std::string& shown);

}  // namespace qv
