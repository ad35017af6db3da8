// The product's MacroSystem: the dispatcher's handlers bound to the Win32 implementations.
#pragma once

#include "plugin/dispatcher.hpp"

namespace tbp {

MacroSystem& Win32MacroSystem();

}  // namespace tbp
