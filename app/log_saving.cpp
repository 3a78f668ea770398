// "Save log..." and "Clear" of the service view's session log.
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QTextBlock>

#include "app/main_dlg.h"
#include "res/dialog_builder.h"
#include "res/service_view.h"

namespace app {

namespace {

// The pane's text as UTF-8, one line per logged line, each ended by a line
// feed; the empty line a final line break opens is not one of them.
QByteArray LogLines(const QTextDocument& log) {
  QByteArray lines;
  for (QTextBlock block = log.begin(); block.isValid(); block = block.next()) {
    if (block == log.lastBlock() && block.text().isEmpty()) break;
    lines += block.text().toUtf8() + '\n';
  }
  return lines;
}

}  // namespace

QString ChooseLogFile(QWidget* owner) {
  const QString name = QDateTime::currentDateTime().toString(QStringLiteral("'session-log-'yyyyMMdd-HHmmss'.txt'"));
  return QFileDialog::getSaveFileName(owner, QStringLiteral("Save log"), QDir::home().filePath(name),
                                      QStringLiteral("Text files (*.txt);;All Files (*)"));
}

// The file is replaced only once all of it is written, so a failed save
// leaves an existing file as it was: flushed before the commit, which would
// replace the old file even when its own flush of the last buffered write fell
// short (a full disk). The label beside the buttons says what happened, with
// the file's name; its tip holds the whole path.
void CMainDlg::OnSaveLog() {
  const QString path = chooseLogFile_(this);
  if (path.isEmpty()) return;
  auto* saved = res::Control<QLabel>(this, res::IDC_STATIC_LOG_SAVED);
  const QByteArray lines = LogLines(*m_richLog->document());
  const QString name = QFileInfo(path).fileName();
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(lines) == lines.size() && file.flush() && file.commit()) {
    saved->setStyleSheet(QString());
    saved->setText(QStringLiteral("Saved %1 lines to %2").arg(lines.count('\n')).arg(name));
  } else {
    saved->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    saved->setText(QStringLiteral("Not saved (%1): %2").arg(file.errorString(), name));
  }
  saved->setToolTip(QDir::toNativeSeparators(path));
}

void CMainDlg::OnClearLog() {
  m_richLog->clear();
  auto* saved = res::Control<QLabel>(this, res::IDC_STATIC_LOG_SAVED);
  saved->clear();
  saved->setToolTip(QString());
}

}  // namespace app
