// The one static run context.
#include "core/run_context.h"

namespace dfy {

constinit RunContext run_context{};

bool close_stream(std::FILE*& stream) {
  if (stream == nullptr) return true;
  const bool had_error = std::ferror(stream) != 0;
  const bool closed = std::fclose(stream) == 0;
  stream = nullptr;
  return !had_error && closed;
}

}  // namespace dfy
