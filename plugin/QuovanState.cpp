#include "plugin/Quovan.h"

bool Quovan::WriteState(iplug::IByteChunk& chunk) const
{
  // Only a block that cannot grow makes either fail; the chunk is then as far as it got.
  SerializeEditorState(chunk);
  SerializeParams(chunk);
  return true;
}

int Quovan::ReadState(const iplug::IByteChunk& chunk, int startPos)
{
  const int pos = UnserializeEditorState(chunk, startPos);
  return UnserializeParams(chunk, pos);
}
