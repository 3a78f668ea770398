#include "res/dialog_templates.h"

#include "res/resource_ids.h"

namespace {

using K = ControlKind;

constexpr std::uint32_t kRichEditStyle = kMultiLine | kReadOnly | kWantReturn | kBorder | kHScroll | kVScroll;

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

const DialogTemplate kAbout{IDD_ABOUTBOX, "關於 QZ380Test", 0, 0, 235, 55, "新細明體", 9, 1.5, kSystemMenu, kAboutControls};
const DialogTemplate kMain{IDD_MAIN, "QZ_381ConfigTools", 0, 0, 331, 51, "System", 10, 2.0, kSystemMenu | kMinimizeBox,
                           kMainControls};
const DialogTemplate kScanPort{IDD_SCANPORT, "Scan COM Port", 0, 0, 121, 142, "System", 10, 2.0, 0, kScanPortControls};

}  // namespace

const DialogTemplate& AboutDialogTemplate() { return kAbout; }
const DialogTemplate& MainDialogTemplate() { return kMain; }
const DialogTemplate& ScanPortDialogTemplate() { return kScanPort; }

const char* AboutMenuItemText() { return "關於 QZ380Test(&A)..."; }
