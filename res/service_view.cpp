#include "res/service_view.h"

#include "res/resource_ids.h"

namespace res {

namespace {

using K = ControlKind;

// The first two rows stand where the compact view has them. Below them the
// status panel on the left with the session log under it, and the test
// controls on the right in groups, the template's two first.
const ControlPlacement kPlacements[] = {
    {IDC_RICH_LOG, nullptr, 6, 208, 294, 135},
    {IDC_STATIC, "COM Port:", 2, 6, 34, 12},
    {IDC_COMBO_PORT, nullptr, 38, 6, 70, 60},
    {IDC_BTN_SCAN, nullptr, 109, 6, 52, 12},
    {IDC_BTN_START, nullptr, 162, 6, 52, 12},
    {IDC_STATIC, "LED ( 燈號測試 )", 308, 44, 194, 28},
    {IDC_STATIC, "檢查版本", 308, 76, 194, 58},
    {IDC_BTN_GPS_ON, nullptr, 314, 149, 60, 12},
    {IDC_BTN_GSM_ON, nullptr, 314, 181, 60, 12},
    {IDC_BTN_STATUS_LED_ON, nullptr, 314, 55, 60, 12},
    {IDC_BTN_GPS_OFF, nullptr, 377, 149, 60, 12},
    {IDC_BTN_GSM_OFF, nullptr, 377, 181, 60, 12},
    {IDC_BTN_STATUS_LED_OFF, nullptr, 377, 55, 60, 12},
    {IDC_BTN_GSM_MODULE_VER, nullptr, 314, 87, 60, 12},
    {IDC_BTN_FIRMWARE_VER, nullptr, 377, 87, 60, 12},
    {IDC_STATIC, "SIRF 版本 :", 314, 102, 40, 12},
    {IDC_STATIC, "GPS 版本 :", 314, 117, 40, 12},
    {IDC_EDIT_GPS_VERSION, nullptr, 357, 102, 139, 12},
    {IDC_EDIT_GPS_VERSION2, nullptr, 357, 117, 139, 12},
    {IDC_BTN_GSM_LED_ON, nullptr, 440, 55, 56, 12},
    {IDC_STATIC, "按鍵反應 :", 314, 228, 40, 12},
    {IDC_EDIT_KEY_COUNT, nullptr, 357, 228, 25, 12},
    {IDC_EDIT_VIB_COUNT, nullptr, 445, 228, 25, 12},
    {IDC_STATIC, "Vibration times:", 388, 228, 54, 12},
    {IDC_BTN_UPDATE, nullptr, 268, 6, 52, 12},
    {IDC_BTN_VIB_ON, nullptr, 314, 213, 60, 12},
    {IDC_BTN_VIB_OFF, nullptr, 377, 213, 60, 12},
    {IDC_EDIT_IMEI, nullptr, 266, 25, 63, 12, true},  // the IMEI box is painted in its place
    {IDC_STATIC, "IMEI 序號 :", 228, 25, 38, 12},  // up to the IMEI box, not a unit over it
    {IDC_BTN_COLD_START, nullptr, 440, 149, 56, 12},
    {IDC_STATIC, "序號輸入 :", 314, 260, 40, 12},
    {IDC_EDIT_SERIAL_NO, nullptr, 357, 260, 139, 12},
    {IDC_BTN_BUTTON1, nullptr, 440, 87, 56, 12},
    {IDC_BTN_SETTING, nullptr, 215, 6, 52, 12},
    {IDC_RICH_STATUS, nullptr, 50, 25, 177, 13},
    {IDC_STATIC, "Updata state :", 2, 25, 46, 12},
};

const ControlTemplate kControls[] = {
    {IDC_BTN_SAVE_LOG, K::PushButton, "Save log...", 210, 193, 45, 12, false, true, 0},
    {IDC_BTN_CLEAR_LOG, K::PushButton, "Clear", 258, 193, 42, 12, false, true, 0},
    {IDC_STATIC_LOG_SAVED, K::Text, "", 8, 193, 199, 12, false, true, kVCenter},
    {IDC_STATIC, K::GroupBox, "Session log", 3, 184, 300, 162, false, true, 0},
    {IDC_STATIC, K::GroupBox, "GPS receiver", 308, 138, 194, 28, false, true, 0},
    {IDC_STATIC, K::GroupBox, "GSM module", 308, 170, 194, 28, false, true, 0},
    {IDC_STATIC, K::GroupBox, "Key and vibration", 308, 202, 194, 43, false, true, 0},
    {IDC_STATIC, K::GroupBox, "IMEI label", 308, 249, 194, 28, false, true, 0},
};

// At its least height the log keeps 69 units, some nine lines.
const ViewTemplate kService{506, 348, 280, kPlacements, kControls, 6, 44, 296, 138};

}  // namespace

const ViewTemplate& ServiceViewTemplate() { return kService; }

}  // namespace res
