// The host's state-file reader with bytes of any kind. It takes exactly two forms, a header with
// Quovan's codes and a whole chunk, or a bare chunk of the chunk's size, and refuses anything else
// in one line that names the file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/cli.h"
#include "host/statefile.h"

namespace {

void check(bool ok, const char* what)
{
  if (ok) return;
  std::fprintf(stderr, "state file: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const qv::ChunkBytes file(data, data + size);
  const std::string shown = "fuzz.qvs";
  try {
    const qv::ChunkBytes chunk = qv::parseStateFile(file, shown);
    check(chunk.size() == qv::kStateChunkSize, "took a chunk of another size");
    check(chunk == file || qv::stateFileBytes(chunk) == file, "took a file that is neither form");
  } catch (const qv::HostError& e) {
    const std::string message = e.what();
    check(message.find('\n') == std::string::npos, "the message is not one line");
    check(message.rfind(shown, 0) == 0, "the message does not start with the file's name");
  }

  // Any chunk of the right size comes back from the file the host writes for it.
  if (size >= qv::kStateChunkSize) {
    const qv::ChunkBytes chunk(data, data + qv::kStateChunkSize);
    check(qv::parseStateFile(qv::stateFileBytes(chunk), shown) == chunk, "a written file does not read back");
  }
  return 0;
}
