#pragma once
#include <cstdint>
#include <functional>

#include "platform/colorref.h"
#include "platform/event.h"
#include "platform/ui_calls.h"
#include "res/rich_edit_control.h"

namespace app {

// What the stream-in callback delivers from: lives on the appending call's stack.
struct LOGSTREAM {
  std::int32_t length;  // bytes still to deliver
  const char* text;
  platform::Event* event;  // set once everything is delivered
};

// Delivers the next piece of a LOGSTREAM (passed as the cookie), never more
// than size bytes; reports 0 bytes and sets the event when nothing is left.
std::uint32_t StreamInCallback(std::uintptr_t cookie, std::uint8_t* buffer, std::int32_t size,
                               std::int32_t* transferred);

// Appends length bytes of text at the pane's caret in the colour; callable from
// any thread, returns once the text is in the pane (or at once when the pane's
// dialog has closed: false). A null text appends nothing.
// The pane is looked up on the user-interface thread, inside the call.
bool AppendToPane(platform::UiCalls::Target& dialog, const std::function<res::RichEditControl*()>& pane, const char* text,
                  int length, platform::COLORREF colour);

}  // namespace app
