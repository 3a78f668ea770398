#pragma once
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <cstdint>

namespace res {

// The stream-in interface of a rich edit control: the control pulls the text
// through a callback, in chunks of at most the size it offers.
using EDITSTREAMCALLBACK = std::uint32_t (*)(std::uintptr_t cookie, std::uint8_t* buffer, std::int32_t size,
                                             std::int32_t* transferred);
struct EDITSTREAM {
  std::uintptr_t dwCookie;
  std::uint32_t dwError;
  EDITSTREAMCALLBACK pfnCallback;
};
constexpr std::uint32_t SF_TEXT = 0x0001;
constexpr std::uint32_t SFF_SELECTION = 0x8000;

// A read-only text pane that takes single-byte text in colour. Each byte is
// one character; CR, LF and CR LF each end a line. It keeps the latest
// kMaxLines lines (up to kTrimLines more between two trims).
class RichEditControl : public QTextEdit {
  Q_OBJECT

 public:
  // The chunk size offered to the stream callback.
  static constexpr std::int32_t kStreamChunk = 4096;
  // Lines kept: the oldest go first, so that a session of hours, logging
  // every received line, does not grow the memory without bound.
  static constexpr int kMaxLines = 5000;
  static constexpr int kTrimLines = 500;

  explicit RichEditControl(QWidget* parent = nullptr);

  // Pulls text through the callback until it delivers 0 bytes or reports an
  // error, and inserts it in place of the selection (SFF_SELECTION) or of the
  // whole text, in the selection's character format. Returns the bytes taken.
  long StreamIn(std::uint32_t format, EDITSTREAM& stream);

  QTextCharFormat GetSelectionCharFormat() const { return selectionFormat_; }
  void SetSelectionCharFormat(const QTextCharFormat& format);

 private:
  void TrimOldestLines();
  void ScrollToShow(QTextCursor cursor, bool endsWithLineBreak);

  // The pane's own selection, where text goes in: the caret after the last
  // insertion. What a user selects with the mouse, to copy it, is apart from
  // it, so the lines that keep coming never land in the middle of the log.
  QTextCursor selection_;
  QTextCharFormat selectionFormat_;
};

}  // namespace res
