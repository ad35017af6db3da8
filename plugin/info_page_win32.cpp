// Placeholder until the information page lands.
#include "plugin/info_page.hpp"

namespace tbp {

std::string BuildInfoPage() { return {}; }

}  // namespace tbp
