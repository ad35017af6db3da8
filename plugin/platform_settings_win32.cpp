#include <windows.h>

#include <cstring>

#include "plugin/platform_settings.hpp"

namespace tbp {

TPlatformSettings PlatformSettings;

namespace {

std::string LocaleText(LCTYPE item) {
  char buffer[128] = {};
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, buffer, sizeof buffer);
  return length > 0 ? std::string(buffer) : std::string();
}

// The decimal separator must fit a buffer of one character and its terminating zero.
char ThreadDecimalSeparator() {
  char buffer[2] = {};
  if (GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, buffer, sizeof buffer) <= 0 ||
      buffer[0] == '\0') {
    return '.';
  }
  return buffer[0];
}

std::string ServicePackText() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return {};
  return std::string(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
}

}  // namespace

void ReadPlatformSettings() {
  const std::string separator = LocaleText(LOCALE_SDATE);
  PlatformSettings.date.separator = separator.empty() ? '/' : separator.front();
  PlatformSettings.date.order = DateOrderFromFormat(LocaleText(LOCALE_SSHORTDATE));
  PlatformSettings.decimalSeparator = ThreadDecimalSeparator();
  PlatformSettings.servicePack = ServicePackText();
}

}  // namespace tbp
