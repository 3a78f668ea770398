#include "res/rich_edit_control.h"

#include <QScrollBar>
#include <QTextCursor>
#include <string>

namespace res {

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
  document()->setDocumentMargin(1);  // the status box is only two lines high
  document()->setUndoRedoEnabled(false);  // a read-only pane: nothing to undo, and no copy of what is trimmed
  selection_ = QTextCursor(document());
  selectionFormat_ = currentCharFormat();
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
  QTextCursor cursor = selection_;
  if (!(format & SFF_SELECTION)) cursor.select(QTextCursor::Document);
  const QString text = TextFromBytes(bytes);
  cursor.insertText(text, selectionFormat_);
  selection_ = cursor;
  if (!textCursor().hasSelection()) setTextCursor(cursor);  // the caret follows, unless the user is selecting
  TrimOldestLines();
  ScrollToShow(cursor, text.endsWith('\n'));
  return static_cast<long>(bytes.size());
}

// Removes the oldest lines once kTrimLines more than kMaxLines have come, in
// one edit, since each removal lays the document out again.
void RichEditControl::TrimOldestLines() {
  QTextDocument* text = document();
  const int extra = text->blockCount() - 1 - kMaxLines;  // the last block is the line being written
  if (extra < kTrimLines) return;
  QTextCursor oldest(text);
  oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, extra);
  oldest.removeSelectedText();
}

// Brings the last line inserted into view; the empty line a final line break
// opens is not worth showing in a two-line box.
void RichEditControl::ScrollToShow(QTextCursor cursor, bool endsWithLineBreak) {
  if (endsWithLineBreak) cursor.movePosition(QTextCursor::PreviousCharacter);
  const QRect line = cursorRect(cursor);
  QScrollBar* bar = verticalScrollBar();
  if (line.bottom() >= viewport()->height()) bar->setValue(bar->value() + line.bottom() - viewport()->height() + 1);
  if (line.top() < 0) bar->setValue(bar->value() + line.top());
}

void RichEditControl::SetSelectionCharFormat(const QTextCharFormat& format) {
  if (selection_.hasSelection()) selection_.mergeCharFormat(format);
  selectionFormat_.merge(format);
}

}  // namespace res
