#include "res/rich_edit_control.h"

#include <QScrollBar>
#include <QTextCursor>
#include <string>

namespace {

// Bytes to characters one for one, every kind of line end as one line break.
QString TextFromBytes(const std::string& bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      text += QChar('\n');
    } else {
      text += QChar(c);  // Latin-1: one character per byte
    }
  }
  return text;
}

}  // namespace

RichEditControl::RichEditControl(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::NoWrap);  // it has a horizontal scroll bar instead
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

long RichEditControl::StreamIn(std::uint32_t format, EDITSTREAM& stream) {
  std::string bytes;
  std::uint8_t chunk[kStreamChunk];
  for (;;) {
    std::int32_t got = 0;
    stream.dwError = stream.pfnCallback(stream.dwCookie, chunk, kStreamChunk, &got);
    if (stream.dwError != 0 || got <= 0) break;
    bytes.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(std::min(got, kStreamChunk)));
  }
  QTextCursor cursor = textCursor();
  if (!(format & SFF_SELECTION)) cursor.select(QTextCursor::Document);
  const QTextCharFormat charFormat = currentCharFormat();
  cursor.insertText(TextFromBytes(bytes), charFormat);
  setTextCursor(cursor);
  ensureCursorVisible();
  return static_cast<long>(bytes.size());
}

QTextCharFormat RichEditControl::GetSelectionCharFormat() const { return currentCharFormat(); }

void RichEditControl::SetSelectionCharFormat(const QTextCharFormat& format) {
  QTextCursor cursor = textCursor();
  if (cursor.hasSelection()) cursor.mergeCharFormat(format);
  mergeCurrentCharFormat(format);
}
