#pragma once
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

// A pane's text as its runs of one colour, each "text|#rrggbb".
inline QStringList ColouredRuns(const QTextEdit* pane) {
  QStringList runs;
  for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      runs << f.text() + "|" + f.charFormat().foreground().color().name();
    }
  }
  return runs;
}
