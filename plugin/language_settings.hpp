// Reading and writing the stored language (Win32 registry).
#pragma once

#include "plugin/language.hpp"

namespace tbp {

// Reads the stored language into CurrentLanguage and returns it; never fails outwards.
TPluginLanguage GetPluginLanguage();

// Stores the language; false when the key or the value could not be written.
bool SetPluginLanguage(TPluginLanguage language);

}  // namespace tbp
