#include "res/settings_template.h"

namespace res {

namespace {

constexpr char kSettingsFileTemplate[] =
    "[QZ DEVICE SETTING]\r\n"
    "DEVICE=\r\n"
    "[MESSAGE 1]\r\n"
    "Check return number=1\r\n"
    "Maximum GPS fixing time=3\r\n"
    "Park time=60\r\n"
    "Park interval time=30\r\n"
    "Park return times=0\r\n"
    "Sleep time=60\r\n"
    "Sleep interval time=30\r\n"
    "Sleep retrun times=0\r\n"
    "User name=User name\r\n"
    "Set time zone=+8.00\r\n"
    "Report mode=2\r\n"
    "Report interval time=30\r\n"
    "SMS report format=1\r\n"
    "SMS report times=0\r\n"
    "Sensitivity=10\r\n"
    "Report Method=0\r\n"
    "Echo=0\r\n"
    "[MESSAGE 2]\r\n"
    "SOS number1=\r\n"
    "SOS number2=\r\n"
    "SOS number3=\r\n"
    "Default return number=\r\n"
    "SMS return number=\r\n"
    "Park return number=\r\n"
    "Sleep return number=\r\n"
    "[MESSAGE 3]\r\n"
    "GPRS port=5000\r\n"
    "GPRS apn=\r\n"
    "GPRS username=\r\n"
    "GPRS user password=\r\n"
    "GPRS dns1=\r\n"
    "GPRS dns2=\r\n"
    "[MESSAGE 4]\r\n"
    "GPRS server address=\r\n";

}  // namespace

std::string_view SettingsFileTemplate() { return {kSettingsFileTemplate, sizeof kSettingsFileTemplate - 1}; }

}  // namespace res
