// check of a ProDOS volume.
#include "commands/prodos_commands.h"

namespace dfy {

void prodos_check() {}

}  // namespace dfy
