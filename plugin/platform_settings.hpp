// Platform settings read once when the library is loaded.
#pragma once

#include <string>

#include "common/date_convert.hpp"

namespace tbp {

struct TPlatformSettings {
  DateSettings date;            // short date format order and date separator
  char decimalSeparator = '.';  // LOCALE_SDECIMAL of the thread locale
  std::string servicePack;      // szCSDVersion reported by GetVersionExA at load
};

extern TPlatformSettings PlatformSettings;

// Fills PlatformSettings from the system (Win32 build only).
void ReadPlatformSettings();

}  // namespace tbp
