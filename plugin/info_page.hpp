// The HTML information page in the system's ANSI code page (Win32 build).
#pragma once

#include <string>

#include "common/plugin_language.hpp"

namespace tbp {

std::string BuildInfoPage(TPluginLanguage language);

}  // namespace tbp
