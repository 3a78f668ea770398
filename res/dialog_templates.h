#pragma once
#include <cstdint>
#include <span>

// The dialog templates of the program, as plain data: positions and sizes in
// dialog units, texts in UTF-8, controls in template order (which is the tab
// order and the stacking order, first on top).

namespace res {

enum class ControlKind {
  PushButton,
  DefPushButton,
  Text,       // static text
  GroupBox,
  Icon,       // static icon 128
  ComboBox,   // drop-down with an edit field
  Edit,
  RichEdit,
  ListBox,
};

// Style flags of a control.
enum ControlStyle : std::uint32_t {
  kAlignCenter = 1u << 0,
  kAlignRight = 1u << 1,
  kVCenter = 1u << 2,
  kReadOnly = 1u << 3,
  kMultiLine = 1u << 4,
  kWantReturn = 1u << 5,
  kBorder = 1u << 6,
  kHScroll = 1u << 7,
  kVScroll = 1u << 8,
  kAutoVScroll = 1u << 9,
  kNoSelection = 1u << 10,
  kNotify = 1u << 11,
  kNoIntegralHeight = 1u << 12,
  kDigitsOnly = 1u << 13,   // an edit that refuses typed characters other than digits
  kPassword = 1u << 14,     // an edit that masks its characters
  kSort = 1u << 15,         // a list that keeps its rows sorted, whatever the order they are added in
  kAutoHScroll = 1u << 16,  // a multi-line edit scrolls sideways instead of wrapping lines
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, cx, cy;
  bool visible;
  bool enabled;
  std::uint32_t style;
};

// Window flags of a dialog.
enum DialogStyle : std::uint32_t {
  kSystemMenu = 1u << 0,
  kMinimizeBox = 1u << 1,
};

// A menu bar: its pop-ups, each with its items; an item with the command 0 is a separator.
struct MenuItemTemplate {
  int command;
  const char* text;
};

struct PopupTemplate {
  const char* title;
  std::span<const MenuItemTemplate> items;
};

struct MenuTemplate {
  int id;
  std::span<const PopupTemplate> popups;
};

struct DialogTemplate {
  int id;
  const char* caption;
  int x, y, cx, cy;
  const char* fontName;
  int pointSize;
  // Pixels per dialog unit, both directions, for this dialog's font.
  double pixelsPerUnit;
  std::uint32_t style;
  std::span<const ControlTemplate> controls;
  const MenuTemplate* menu = nullptr;
};

const DialogTemplate& AboutDialogTemplate();     // 100
const DialogTemplate& MainDialogTemplate();      // 102
const DialogTemplate& ScanPortDialogTemplate();  // 129
const DialogTemplate& ConfigDialogTemplate();    // 131, with menu 132

// String 101: the About item of the system menu.
const char* AboutMenuItemText();

}  // namespace res
