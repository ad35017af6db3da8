/*
 * Gathers the regional formats and the service pack text into one value. A failed query does not
 * stop the rest: the separators fall back to '/' and '.', the service pack to empty text.
 */
#include <windows.h>

#include <cstring>

#include "plugin/platform_settings.hpp"

namespace tbp {

namespace {

std::string LocaleText(LCTYPE item) {
  char buffer[128] = {};
  const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, item, buffer, sizeof buffer);
  return length > 0 ? std::string(buffer) : std::string();
}

// The decimal separator must fit a buffer of one character and its terminating zero.
char ThreadDecimalSeparator() {
  char buffer[2] = {};
  // A separator of two characters would need three bytes, so the call returns 0 and '.' is used.
  if (GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, buffer, sizeof buffer) <= 0 ||
      buffer[0] == '\0') {
    return '.';
  }
  return buffer[0];
}

std::string ServicePackText() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  // GetVersionExA fails unless the size is set before the call.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return {};
  return std::string(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
}

}  // namespace

TPlatformSettings ReadPlatformSettings() {
  TPlatformSettings settings;
  const std::string separator = LocaleText(LOCALE_SDATE);
  // Just the first character is kept: a separator of ". " becomes '.'.
  settings.date.separator = separator.empty() ? '/' : separator.front();
  settings.date.order = DateOrderFromFormat(LocaleText(LOCALE_SSHORTDATE));
  settings.decimalSeparator = ThreadDecimalSeparator();
  settings.servicePack = ServicePackText();
  return settings;
}

}  // namespace tbp
