#include "platform/standard_streams.h"

namespace platform {

void MakeStandardStreamsBinary() {}

}  // namespace platform
