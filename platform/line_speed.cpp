// Uses the kernel's termios2 interface, which takes any speed as a number.
// It clashes with <termios.h>, so this file includes only the kernel headers.
#include "platform/line_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>

#include "platform/speed_tolerance.h"

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace platform {

int SetTerminalSpeed(int fd, std::uint32_t bitsPerSecond) {
  if (bitsPerSecond == 0 || bitsPerSecond > 0x7FFFFFFF) return EINVAL;  // 0 would mean "hang up", not a speed
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = bitsPerSecond;
  tio.c_ospeed = bitsPerSecond;
  if (ioctl(fd, TCSETS2, &tio) != 0) return errno;
  struct termios2 kept {};
  if (ioctl(fd, TCGETS2, &kept) != 0) return errno;
  return SpeedKept(bitsPerSecond, kept.c_ospeed) ? 0 : EINVAL;
}

std::uint32_t GetTerminalSpeed(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
  return tio.c_ospeed;
}

}  // namespace platform
