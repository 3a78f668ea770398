#include <poll.h>
#include <unistd.h>

#include "platform/standard_input.h"

namespace platform {

bool InputLines::ReadArrived(std::string* into) {
  for (;;) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return true;
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) return false;
    into->append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace platform
