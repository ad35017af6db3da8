// Platform settings read once when the library is loaded.
#pragma once

#include <string>

#include "common/date_convert.hpp"

namespace tbp {

struct TPlatformSettings {
  TDateSettings date;           // short date format order and date separator
  char decimalSeparator = '.';  // LOCALE_SDECIMAL of the thread locale
  std::string servicePack;      // szCSDVersion reported by GetVersionExA at load
};

// The settings as the system reports them now (Win32 build).
TPlatformSettings ReadPlatformSettings();

}  // namespace tbp
