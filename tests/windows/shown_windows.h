#pragma once
// What the window programs of this folder share: whether a window has reached
// the screen, and saving what reached it.
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdio>

// Whether the window is on the screen (its first paint may still be due).
inline bool IsShown(const QWidget* window) {
  return window != nullptr && window->windowHandle() != nullptr && window->windowHandle()->isExposed();
}

// Saves the picture as `path` and says so.
inline bool SavePicture(const QPixmap& picture, const QString& path) {
  const bool saved = picture.save(path);
  std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
  return saved;
}

// Saves what of the window reached the screen.
inline bool SaveWindow(QWidget* window, const QString& path) {
  return SavePicture(window->screen()->grabWindow(window->winId()), path);
}
