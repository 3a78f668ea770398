#pragma once

// Numbers of the program's resources and of the controls in its dialogs.

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_MAIN = 102;
constexpr int IDR_MAINFRAME = 128;  // application icon
constexpr int IDD_SCANPORT = 129;
constexpr int IDB_SKYVIEW = 130;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDC_STATIC = -1;

constexpr unsigned IDM_ABOUTBOX = 0x0010;  // system-menu command of the About item

// Main dialog 102.
constexpr int IDC_COMBO_PORT = 1000;
constexpr int IDC_BTN_SCAN = 1001;
constexpr int IDC_BTN_START = 1002;
constexpr int IDC_BTN_GPS_ON = 1003;
constexpr int IDC_BTN_GSM_ON = 1004;
constexpr int IDC_BTN_STATUS_LED_ON = 1005;
constexpr int IDC_BTN_GPS_OFF = 1006;
constexpr int IDC_BTN_GSM_OFF = 1007;
constexpr int IDC_BTN_STATUS_LED_OFF = 1008;
constexpr int IDC_BTN_GSM_MODULE_VER = 1009;
constexpr int IDC_BTN_FIRMWARE_VER = 1010;
constexpr int IDC_EDIT_GPS_VERSION = 1011;
constexpr int IDC_EDIT_GPS_VERSION2 = 1012;
constexpr int IDC_BTN_GSM_LED_ON = 1013;
constexpr int IDC_EDIT_KEY_COUNT = 1014;
constexpr int IDC_EDIT_VIB_COUNT = 1015;
constexpr int IDC_BTN_UPDATE = 1016;
constexpr int IDC_BTN_VIB_ON = 1017;
constexpr int IDC_RICH_LOG = 1018;
constexpr int IDC_BTN_VIB_OFF = 1019;
constexpr int IDC_EDIT_IMEI = 1020;
constexpr int IDC_BTN_COLD_START = 1021;
constexpr int IDC_EDIT_SERIAL_NO = 1022;
constexpr int IDC_BTN_BUTTON1 = 1023;
constexpr int IDC_BTN_SETTING = 1024;
constexpr int IDC_RICH_STATUS = 1025;

// Port scan dialog 129.
constexpr int IDC_LIST_SCAN_PORTS = 1015;
constexpr int IDC_STATIC_SCAN_STATE = 1016;
