/*
 * Gives the fixed text for each reason a session ended; a value outside the enum reads as "stop".
 */
#include "session/session_observer.h"

namespace session {

const char* EndReasonText(EndReason reason) {
  switch (reason) {
    case EndReason::User: return "stop";
    case EndReason::PortLost: return "port lost";
    case EndReason::WindowClosed: return "close";
    case EndReason::Signal: return "signal";
    case EndReason::TimeOut: return "timed out";
  }
  return "stop";
}

}  // namespace session
