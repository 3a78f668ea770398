#pragma once
#include <cstdint>

namespace firmware {

// Result codes of a firmware transfer. Every operation returns zero or a
// positive count on success, one of these on failure. The port codes come from
// the transfer port and pass through the sender unchanged.
constexpr std::int32_t ERR_PORT = -100;            // port operation failed
constexpr std::int32_t ERR_PORT_NOT_FOUND = -101;  // port does not exist
constexpr std::int32_t ERR_PORT_ACCESS = -102;     // port in use, or access refused
constexpr std::int32_t ERR_PORT_SETTINGS = -103;   // line settings rejected
constexpr std::int32_t ERR_PORT_WRITE = -104;      // write to the port failed
constexpr std::int32_t ERR_PORT_READ = -105;       // read from the port failed
constexpr std::int32_t ERR_TIMEOUT = -200;         // no byte in the time allowed, or a packet not written
constexpr std::int32_t ERR_RETRIES = -201;         // a block or EOT sent 10 times without being accepted
constexpr std::int32_t ERR_SOURCE = -300;          // the file ended early or could not be read
constexpr std::int32_t ERR_BAD_PROMPT = -301;      // the receiver prompted with the wrong character
constexpr std::int32_t ERR_CANCELLED = -302;       // the receiver sent CAN twice in a row
constexpr std::int32_t ERR_NAME_TOO_LONG = -303;   // file name and size do not fit the header block

}  // namespace firmware
