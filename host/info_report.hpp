// What tbphost info prints: the plug-in's name, version, status, need-config flag and macro
// list, for people or as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tbp::host {

struct TPluginInfo {  // texts in UTF-8
  std::string file;
  std::string name;
  std::string version;
  std::int32_t status = 0;
  std::int32_t needConfig = 0;
  std::vector<std::string> macros;
};

// Name:        Orvane’s plugin
// Version:     1.8
// Status:      0
// NeedConfig:  1
// Macros:
//   %WINAMP
//   ...
std::string FormatInfoText(const TPluginInfo& info);
// {"file": ..., "name": ..., "version": ..., "status": 0, "needConfig": 1, "macros": [...]}
std::string FormatInfoJson(const TPluginInfo& info);

}  // namespace tbp::host
