// The stored language: one text value in the current user's part of the registry (Win32 build).
#pragma once

#include "common/plugin_language.hpp"

namespace tbp {

// The stored language; English when nothing readable is stored. Never fails outwards.
TPluginLanguage ReadPluginLanguage();

// Stores the language; false when the key or the value could not be written.
[[nodiscard]] bool StorePluginLanguage(TPluginLanguage language);

}  // namespace tbp
