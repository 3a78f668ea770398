#pragma once

// Numbers of the program's resources and of the controls in its dialogs.

namespace res {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_MAIN = 102;
constexpr int IDR_MAINFRAME = 128;  // application icon
constexpr int IDD_SCANPORT = 129;
constexpr int IDB_SKYVIEW = 130;
constexpr int IDD_CONFIG = 131;
constexpr int IDR_CONFIG_MENU = 132;
constexpr int IDR_SETTINGS_TEMPLATE = 135;  // RCDATA: the settings file template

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

// Configuration dialog 131: the settings fields (named by their settings
// keys), the lists that show the coded ones, and the commands.
constexpr int IDC_EDIT_SERVER_ADDRESS = 1028;
constexpr int IDC_EDIT_GPRS_PORT = 1029;
constexpr int IDC_EDIT_GPRS_APN = 1030;
constexpr int IDC_EDIT_GPRS_USERNAME = 1031;
constexpr int IDC_EDIT_GPRS_PASSWORD = 1032;
constexpr int IDC_EDIT_GPRS_DNS1 = 1033;
constexpr int IDC_EDIT_GPRS_DNS2 = 1034;
constexpr int IDC_EDIT_SOS_NUMBER1 = 1035;
constexpr int IDC_EDIT_SOS_NUMBER2 = 1036;
constexpr int IDC_EDIT_SOS_NUMBER3 = 1037;
constexpr int IDC_EDIT_DEFAULT_RETURN_NUMBER = 1038;
constexpr int IDC_EDIT_SLEEP_RETURN_NUMBER = 1039;
constexpr int IDC_EDIT_SMS_RETURN_NUMBER = 1040;
constexpr int IDC_EDIT_PARK_RETURN_NUMBER = 1041;
constexpr int IDC_EDIT_CHECK_RETURN_NUMBER = 1042;
constexpr int IDC_EDIT_MAX_FIX_TIME = 1043;
constexpr int IDC_EDIT_PARK_TIME = 1044;
constexpr int IDC_EDIT_PARK_INTERVAL = 1045;
constexpr int IDC_EDIT_PARK_RETURN_TIMES = 1046;
constexpr int IDC_EDIT_SLEEP_TIME = 1047;
constexpr int IDC_EDIT_SLEEP_RETURN_TIMES = 1048;
constexpr int IDC_EDIT_REPORT_INTERVAL = 1049;
constexpr int IDC_EDIT_REPORT_MODE = 1050;
constexpr int IDC_EDIT_SENSITIVITY = 1051;
constexpr int IDC_EDIT_REPORT_FORMAT = 1052;
constexpr int IDC_EDIT_USER_NAME = 1053;
constexpr int IDC_EDIT_TIME_ZONE = 1054;
constexpr int IDC_EDIT_SLEEP_INTERVAL = 1055;
constexpr int IDC_EDIT_REPORT_TIMES = 1056;
constexpr int IDC_BTN_SET = 1057;
constexpr int IDC_STATIC_UNUSED1 = 1058;
constexpr int IDC_STATIC_UNUSED2 = 1059;
constexpr int IDC_EDIT_FIRMWARE = 1060;
constexpr int IDC_EDIT_DEVICE_IMEI = 1061;
constexpr int IDC_EDIT_PROCESS = 1062;
constexpr int IDC_EDIT_ECHO = 1063;
constexpr int IDC_EDIT_REPORT_METHOD = 1064;
constexpr int IDC_COMBO_REPORT_MODE = 1065;
constexpr int IDC_COMBO_REPORT_METHOD = 1066;      // in "Default report mode setting"
constexpr int IDC_COMBO_SOS_REPORT_METHOD = 1067;  // in "SOS Alarm Report Method"
constexpr int IDC_COMBO_TIME_ZONE = 1068;
constexpr int IDC_COMBO_REPORT_FORMAT = 1069;
constexpr int IDC_COMBO_ECHO = 1070;
constexpr int IDC_EDIT_STATE = 1071;
constexpr int IDC_BTN_LOAD = 1072;
constexpr int IDC_BTN_EXIT = 1073;

// Commands of menu 132.
constexpr int ID_CONFIG_ITEM1 = 32771;  // no handler
constexpr int ID_CONFIG_ITEM2 = 32772;  // no handler
constexpr int ID_CONFIG_LOAD = 32774;
constexpr int ID_CONFIG_SET = 32775;
constexpr int ID_APP_EXIT = 57665;

}  // namespace res
