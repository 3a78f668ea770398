#include "app/log_panes.h"

#include <QColor>
#include <algorithm>
#include <cstring>

namespace app {

std::uint32_t StreamInCallback(std::uintptr_t cookie, std::uint8_t* buffer, std::int32_t size,
                               std::int32_t* transferred) {
  auto* stream = reinterpret_cast<LOGSTREAM*>(cookie);
  if (stream->length <= 0) {
    *transferred = 0;
    stream->event->Set();
    return 0;
  }
  const std::int32_t n = std::min(stream->length, size);
  std::memcpy(buffer, stream->text, static_cast<std::size_t>(n));
  stream->text += n;
  stream->length -= n;
  *transferred = n;
  return 0;
}

bool AppendToPane(platform::UiCalls::Target& dialog, const std::function<res::RichEditControl*()>& paneOf, const char* text,
                  int length, platform::COLORREF colour) {
  platform::Event delivered;
  const bool fromUiThread = dialog.OnUiThread();
  // Everything that touches the control runs on the user-interface thread, in
  // one call, as the worker's sent messages would.
  const bool ran = dialog.Call([&] {
    res::RichEditControl* pane = paneOf();
    if (fromUiThread) pane->setFocus();  // a worker cannot move the keyboard focus
    QTextCharFormat format = pane->GetSelectionCharFormat();
    if (text == nullptr) return;
    format.setForeground(QColor(platform::RedOf(colour), platform::GreenOf(colour), platform::BlueOf(colour)));
    pane->SetSelectionCharFormat(format);
    LOGSTREAM stream{length, text, &delivered};
    res::EDITSTREAM editStream{reinterpret_cast<std::uintptr_t>(&stream), 0, &StreamInCallback};
    pane->StreamIn(res::SF_TEXT | res::SFF_SELECTION, editStream);
  });
  // The stream-in delivers everything within the call, and the callback sets
  // the event as it ends: the wait returns at once. It stays bounded, for a
  // pane whose stream-in ended without asking for the rest.
  if (ran && text != nullptr) delivered.Wait(1000);
  return ran;
}

}  // namespace app
