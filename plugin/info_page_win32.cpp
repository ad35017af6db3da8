// The information page, converted from its UTF-8 texts to the system's ANSI code page, whose
// conversion replaces characters the code page lacks.
#include "common/win32_helpers.hpp"
#include "plugin/info_page.hpp"
#include "plugin/info_page_texts.hpp"

namespace tbp {

std::string BuildInfoPage(TPluginLanguage language) {
  return Utf8ToAnsi(BuildInfoPageUtf8(language));
}

}  // namespace tbp
