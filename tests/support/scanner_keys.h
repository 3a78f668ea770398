#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// Types the text into the widget as a keyboard-style label scanner does (or,
// slower, as a person does): one key every gapMs by the keys' own clock, then
// Enter after the same gap unless told not to.
inline void TypeKeys(QWidget* into, const QString& text, int gapMs, bool enter = true) {
  static unsigned long clock = 1000000;
  const auto key = [&](QEvent::Type type, int code, const QString& character) {
    QKeyEvent event(type, code, Qt::NoModifier, character);
    event.setTimestamp(clock);
    QApplication::sendEvent(into, &event);
  };
  for (const QChar c : text) {
    clock += gapMs;
    key(QEvent::KeyPress, c.unicode(), c);
    key(QEvent::KeyRelease, c.unicode(), c);
  }
  if (!enter) return;
  clock += gapMs;
  key(QEvent::KeyPress, Qt::Key_Return, "\r");
  key(QEvent::KeyRelease, Qt::Key_Return, "\r");
}
