#include "res/dialog_templates.h"

#include "res/resource_ids.h"

namespace res {

namespace {

using K = ControlKind;

constexpr std::uint32_t kRichEditStyle = kMultiLine | kReadOnly | kWantReturn | kBorder | kHScroll | kVScroll;
constexpr std::uint32_t kTextEdit = kBorder | kAutoHScroll;
constexpr std::uint32_t kDigitsEdit = kDigitsOnly | kTextEdit;

const ControlTemplate kAboutControls[] = {
    {IDC_STATIC, K::Icon, "", 11, 17, 20, 20, true, true, 0},
    {IDC_STATIC, K::Text, "QZ380Test Version 2.0", 40, 10, 119, 8, true, true, 0},
    {IDOK, K::DefPushButton, "確定", 178, 7, 50, 14, true, true, 0},
};

const ControlTemplate kMainControls[] = {
    {IDC_RICH_LOG, K::RichEdit, "", 6, 39, 196, 6, false, true, kRichEditStyle},
    {IDC_STATIC, K::Text, "COM Port:", 2, 6, 34, 12, true, true, kAlignRight | kVCenter},
    {IDC_COMBO_PORT, K::ComboBox, "", 38, 6, 70, 60, true, true, kVScroll},
    {IDC_BTN_SCAN, K::PushButton, "Scan COM Port", 109, 6, 52, 12, true, true, 0},
    {IDC_BTN_START, K::PushButton, "Start", 162, 6, 52, 12, true, true, 0},
    {IDC_STATIC, K::GroupBox, "LED ( 燈號測試 )", 3, 36, 150, 9, false, false, 0},
    {IDC_STATIC, K::GroupBox, "檢查版本", 166, 36, 163, 9, false, false, 0},
    {IDC_BTN_GPS_ON, K::PushButton, "GPS  開啟", 6, 33, 45, 12, false, false, 0},
    {IDC_BTN_GSM_ON, K::PushButton, "GSM  開啟", 2, 33, 65, 12, false, false, 0},
    {IDC_BTN_STATUS_LED_ON, K::PushButton, "狀態燈開啟", 133, 33, 65, 12, false, false, 0},
    {IDC_BTN_GPS_OFF, K::PushButton, "GPS  關閉", 20, 33, 45, 12, false, false, 0},
    {IDC_BTN_GSM_OFF, K::PushButton, "GSM  關閉", 33, 33, 65, 12, false, false, 0},
    {IDC_BTN_STATUS_LED_OFF, K::PushButton, "狀態燈關閉", 218, 33, 65, 12, false, false, 0},
    {IDC_BTN_GSM_MODULE_VER, K::PushButton, "GSM Module  版本", 58, 33, 65, 12, false, false, 0},
    {IDC_BTN_FIRMWARE_VER, K::PushButton, "Firmware  版本", 196, 33, 65, 12, false, false, 0},
    {IDC_STATIC, K::Text, "SIRF 版本 :", 198, 33, 40, 12, false, false, kAlignCenter},
    {IDC_STATIC, K::Text, "GPS 版本 :", 278, 33, 39, 12, false, false, kAlignCenter},
    {IDC_EDIT_GPS_VERSION, K::Edit, "", 96, 33, 156, 12, false, false, kReadOnly | kBorder},
    {IDC_EDIT_GPS_VERSION2, K::Edit, "", 89, 33, 115, 12, false, false, kReadOnly | kBorder},
    {IDC_BTN_GSM_LED_ON, K::PushButton, "GSM 燈號開啟", 104, 33, 65, 12, false, false, 0},
    {IDC_STATIC, K::Text, "按鍵反應 :", 246, 33, 38, 12, false, false, kAlignCenter},
    {IDC_EDIT_KEY_COUNT, K::Edit, "", 144, 33, 25, 12, false, false, kReadOnly | kAlignCenter},
    {IDC_EDIT_VIB_COUNT, K::Edit, "", 269, 33, 25, 12, false, false, kReadOnly | kAlignCenter},
    {IDC_STATIC, K::Text, "Vibration times:", 228, 33, 54, 12, false, false, kAlignCenter},
    {IDC_BTN_UPDATE, K::PushButton, "Update", 268, 6, 52, 12, true, true, 0},
    {IDC_BTN_VIB_ON, K::PushButton, "Vibration 開啟", 11, 33, 65, 12, false, false, 0},
    {IDC_BTN_VIB_OFF, K::PushButton, "Vibration 關閉", 81, 33, 65, 12, false, false, 0},
    {IDC_EDIT_IMEI, K::Edit, "", 266, 25, 63, 12, false, false, kReadOnly | kBorder},
    {IDC_STATIC, K::Text, "IMEI 序號 :", 228, 25, 39, 12, true, true, kAlignCenter},
    {IDC_BTN_COLD_START, K::PushButton, "GPS  ColdStart", 46, 33, 51, 12, false, false, 0},
    {IDC_STATIC, K::Text, "序號輸入 :", 183, 33, 39, 12, false, false, kAlignCenter},
    {IDC_EDIT_SERIAL_NO, K::Edit, "", 120, 33, 115, 12, false, false, kMultiLine | kWantReturn | kAutoVScroll | kBorder},
    {IDC_BTN_BUTTON1, K::PushButton, "Button1", 280, 36, 47, 9, false, false, 0},
    {IDC_BTN_SETTING, K::PushButton, "Setting", 215, 6, 52, 12, true, false, 0},
    {IDC_RICH_STATUS, K::RichEdit, "", 50, 25, 177, 13, true, true, kRichEditStyle},
    {IDC_STATIC, K::Text, "Updata state :", 2, 25, 46, 12, true, true, kAlignCenter},
};

const ControlTemplate kScanPortControls[] = {
    {IDC_LIST_SCAN_PORTS, K::ListBox, "", 7, 7, 107, 108, true, true,
     kNoSelection | kNoIntegralHeight | kNotify | kBorder | kVScroll},
    {IDC_STATIC_SCAN_STATE, K::Text, "", 7, 121, 76, 14, true, true, 0},
    {IDOK, K::DefPushButton, "OK", 87, 121, 27, 14, true, true, 0},
};

const ControlTemplate kConfigControls[] = {
    {IDC_EDIT_CHECK_RETURN_NUMBER, K::Edit, "", 419, 220, 20, 12, false, true, kDigitsEdit},
    {IDC_EDIT_MAX_FIX_TIME, K::Edit, "", 357, 177, 28, 12, true, true, kDigitsEdit},
    {IDC_EDIT_PARK_TIME, K::Edit, "", 84, 150, 20, 12, true, true, kDigitsEdit},
    {IDC_EDIT_PARK_INTERVAL, K::Edit, "", 84, 177, 20, 12, true, true, kDigitsEdit},
    {IDC_EDIT_PARK_RETURN_TIMES, K::Edit, "", 417, 208, 20, 12, false, true, kDigitsEdit},
    {IDC_EDIT_SLEEP_TIME, K::Edit, "", 84, 212, 20, 12, true, true, kDigitsEdit},
    {IDC_EDIT_SLEEP_INTERVAL, K::Edit, "", 84, 226, 20, 12, true, true, kDigitsEdit},
    {IDC_EDIT_SLEEP_RETURN_TIMES, K::Edit, "", 84, 240, 20, 12, true, true, kDigitsEdit},
    {IDC_EDIT_REPORT_MODE, K::Edit, "", 232, 91, 6, 12, false, true, kDigitsEdit},
    {IDC_EDIT_REPORT_INTERVAL, K::Edit, "", 84, 106, 20, 12, true, true, kDigitsEdit},
    {IDC_EDIT_REPORT_TIMES, K::Edit, "", 235, 106, 20, 12, true, true, kDigitsEdit},
    {IDC_EDIT_REPORT_FORMAT, K::Edit, "", 149, 121, 20, 12, false, true, kDigitsEdit},
    {IDC_EDIT_TIME_ZONE, K::Edit, "", 231, 29, 6, 12, false, true, kTextEdit},
    {IDC_EDIT_SENSITIVITY, K::Edit, "", 235, 177, 20, 12, true, true, kDigitsEdit},
    {IDC_EDIT_USER_NAME, K::Edit, "", 73, 29, 50, 12, true, true, kTextEdit},
    {IDC_EDIT_SOS_NUMBER1, K::Edit, "", 44, 57, 60, 12, true, true, kDigitsEdit},
    {IDC_EDIT_SOS_NUMBER2, K::Edit, "", 141, 57, 60, 12, true, true, kDigitsEdit},
    {IDC_EDIT_SOS_NUMBER3, K::Edit, "", 239, 57, 60, 12, true, true, kDigitsEdit},
    {IDC_EDIT_DEFAULT_RETURN_NUMBER, K::Edit, "", 357, 150, 60, 12, true, true, kDigitsEdit},
    {IDC_EDIT_SLEEP_RETURN_NUMBER, K::Edit, "", 84, 255, 60, 12, true, true, kDigitsEdit},
    {IDC_EDIT_SMS_RETURN_NUMBER, K::Edit, "", 235, 121, 60, 12, true, true, kDigitsEdit},
    {IDC_EDIT_PARK_RETURN_NUMBER, K::Edit, "", 235, 150, 60, 12, true, true, kDigitsEdit},
    {IDC_EDIT_GPRS_PORT, K::Edit, "", 184, 233, 40, 12, true, true, kTextEdit},
    {IDC_EDIT_GPRS_APN, K::Edit, "", 184, 250, 40, 12, true, true, kTextEdit},
    {IDC_EDIT_GPRS_USERNAME, K::Edit, "", 269, 233, 60, 12, true, true, kTextEdit},
    {IDC_EDIT_GPRS_PASSWORD, K::Edit, "", 269, 250, 60, 12, true, true, kPassword | kTextEdit},
    {IDC_EDIT_GPRS_DNS1, K::Edit, "", 357, 233, 80, 12, true, true, kTextEdit},
    {IDC_EDIT_GPRS_DNS2, K::Edit, "", 357, 250, 80, 12, true, true, kTextEdit},
    {IDC_EDIT_SERVER_ADDRESS, K::Edit, "", 250, 214, 80, 12, true, true, kTextEdit},
    {IDC_BTN_SET, K::PushButton, "Set", 348, 280, 26, 12, true, true, 0},
    {IDC_STATIC, K::GroupBox, "Default report mode setting", 5, 78, 436, 121, true, true, 0},
    {IDC_STATIC, K::GroupBox, "Sleep mode setting", 5, 202, 154, 70, true, true, 0},
    {IDC_STATIC, K::GroupBox, "GPRS Setup", 161, 202, 280, 70, true, true, 0},
    {IDC_STATIC, K::Text, "GPRS server IP address :", 161, 214, 88, 12, true, true, kAlignCenter | kVCenter},
    {IDC_STATIC, K::Text, "Port :", 164, 233, 18, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "APN :", 164, 250, 18, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "User name :", 228, 233, 40, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Password :", 232, 250, 36, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "DNS2 :", 330, 250, 26, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "DNS1 :", 333, 233, 23, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Check return number(0/1)", 336, 220, 81, 12, false, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Time :", 335, 177, 21, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Static interval time :", 16, 150, 66, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "(1-10 min)", 392, 177, 33, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Moving interval time :", 11, 177, 71, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Park return times", 356, 208, 60, 12, false, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Sleep retrun times :", 14, 240, 68, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Tracker name :", 23, 29, 49, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Set time zone :", 134, 29, 48, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Report mode:", 224, 90, 8, 12, false, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Report interval :", 28, 106, 54, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Report format :", 33, 121, 49, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Sensitivity :", 193, 177, 40, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Number1 :", 7, 57, 35, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Number2 :", 106, 57, 33, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Number3 :", 203, 57, 34, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Phone NO :", 317, 150, 39, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Default return NO :", 171, 121, 62, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Return phone NO :", 23, 255, 59, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Motion return phone NO :", 150, 150, 83, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::GroupBox, "SOS phone number", 5, 48, 308, 25, true, true, 0},
    {IDC_STATIC, K::Text, "Sleep interval time :", 12, 226, 70, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "No of report :", 190, 106, 43, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC_UNUSED1, K::Text, "", 0, 272, 8, 10, true, true, 0},
    {IDC_STATIC_UNUSED2, K::Text, "", 0, 286, 8, 10, true, true, 0},
    {IDC_STATIC, K::GroupBox, "Tracker Information", 5, 4, 436, 41, true, true, 0},
    {IDC_STATIC, K::Text, "Fiemware Version :", 9, 14, 63, 12, true, true, kAlignRight | kVCenter},
    {IDC_EDIT_FIRMWARE, K::Edit, "", 73, 14, 181, 12, true, true, kTextEdit},
    {IDC_STATIC, K::Text, "IMEI Code :", 263, 14, 38, 12, true, true, kAlignRight | kVCenter},
    {IDC_EDIT_DEVICE_IMEI, K::Edit, "", 302, 14, 80, 12, true, true, kDigitsEdit},
    {IDC_STATIC, K::GroupBox, "SMS default return phone NO", 303, 134, 131, 33, true, true, 0},
    {IDC_STATIC, K::GroupBox, "Max GPS fixing time", 303, 168, 131, 27, true, true, 0},
    {IDC_STATIC, K::Text, "Echo :", 353, 90, 21, 12, true, true, kAlignRight | kVCenter},
    {IDC_EDIT_ECHO, K::Edit, "", 430, 90, 6, 12, false, true, kDigitsEdit},
    {IDC_STATIC, K::Text, "Sleep time :", 42, 212, 40, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "Default report mode :", 13, 90, 69, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "(10-86400 sec)", 105, 106, 48, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "(0:continue report)", 258, 106, 60, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::GroupBox, "Motion mode setting", 9, 134, 290, 61, true, true, 0},
    {IDC_STATIC, K::Text, "(30-1440 min)", 105, 150, 44, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "(10-86400 sec)", 105, 177, 48, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "(1-255)", 256, 177, 24, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::GroupBox, "SOS Alarm Report Method", 314, 48, 127, 25, true, true, 0},
    {IDC_STATIC, K::Text, "Report method :", 238, 90, 53, 12, true, true, kAlignRight | kVCenter},
    {IDC_EDIT_REPORT_METHOD, K::Edit, "", 349, 90, 6, 12, false, true, kDigitsEdit},
    {IDC_STATIC, K::Text, "(30-1440 min)", 105, 212, 44, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "(10-86400 sec)", 105, 226, 48, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "(0-200 times)", 105, 240, 43, 12, true, true, kAlignRight | kVCenter},
    {IDC_COMBO_REPORT_MODE, K::ComboBox, "", 84, 90, 141, 127, true, true, kVScroll},
    {IDC_COMBO_REPORT_METHOD, K::ComboBox, "", 293, 90, 56, 47, true, true, kVScroll},
    {IDC_STATIC, K::Text, "Report method :", 321, 57, 53, 12, true, true, kAlignRight | kVCenter},
    {IDC_COMBO_SOS_REPORT_METHOD, K::ComboBox, "", 376, 57, 56, 46, true, true, kVScroll},
    {IDC_COMBO_TIME_ZONE, K::ComboBox, "", 183, 29, 48, 106, true, true, kVScroll},
    {IDC_COMBO_REPORT_FORMAT, K::ComboBox, "", 84, 121, 66, 30, true, true, kVScroll | kSort},
    {IDC_COMBO_ECHO, K::ComboBox, "", 376, 90, 54, 30, true, true, kVScroll | kSort},
    {IDC_EDIT_PROCESS, K::Edit, "", 84, 273, 98, 14, true, true, kMultiLine | kAlignRight | kTextEdit},
    {IDC_EDIT_STATE, K::Edit, "", 84, 286, 98, 14, true, true, kMultiLine | kAlignRight | kTextEdit},
    {IDC_STATIC, K::Text, "Process :", 49, 275, 33, 12, true, true, kAlignRight | kVCenter},
    {IDC_STATIC, K::Text, "State :", 62, 288, 20, 12, true, true, kAlignRight | kVCenter},
    {IDC_BTN_LOAD, K::PushButton, "Load", 311, 280, 26, 12, true, true, 0},
    {IDC_BTN_EXIT, K::PushButton, "Exit", 385, 280, 26, 12, true, true, 0},
};

// Menu 132: blank titles and items, as the resource has them.
const MenuItemTemplate kConfigMenuFirst[] = {
    {ID_CONFIG_ITEM1, ""},
    {ID_CONFIG_ITEM2, ""},
    {0, ""},
    {ID_APP_EXIT, ""},
};
const MenuItemTemplate kConfigMenuSecond[] = {
    {ID_CONFIG_LOAD, ""},
    {ID_CONFIG_SET, ""},
};
const PopupTemplate kConfigMenuPopups[] = {
    {"", kConfigMenuFirst},
    {"", kConfigMenuSecond},
};
const MenuTemplate kConfigMenu{IDR_CONFIG_MENU, kConfigMenuPopups};

const DialogTemplate kAbout{IDD_ABOUTBOX, "關於 QZ380Test", 0, 0, 235, 55, "新細明體", 9, 1.5, kSystemMenu, kAboutControls};
const DialogTemplate kMain{IDD_MAIN, "QZ_381ConfigTools", 0, 0, 331, 51, "System", 10, 2.0, kSystemMenu | kMinimizeBox,
                           kMainControls};
const DialogTemplate kScanPort{IDD_SCANPORT, "Scan COM Port", 0, 0, 121, 142, "System", 10, 2.0, 0, kScanPortControls};
const DialogTemplate kConfig{IDD_CONFIG, "Configuration QZ381", 0, 0, 447, 304, "System", 10, 2.0, kSystemMenu,
                             kConfigControls, &kConfigMenu};

}  // namespace

const DialogTemplate& AboutDialogTemplate() { return kAbout; }
const DialogTemplate& MainDialogTemplate() { return kMain; }
const DialogTemplate& ScanPortDialogTemplate() { return kScanPort; }
const DialogTemplate& ConfigDialogTemplate() { return kConfig; }

const char* AboutMenuItemText() { return "關於 QZ380Test(&A)..."; }

}  // namespace res
