// The HTML information page for CurrentLanguage, in the system's ANSI code page (Win32 build).
#pragma once

#include <string>

namespace tbp {

std::string BuildInfoPage();

}  // namespace tbp
