/*
 * Builds both reports in memory from a filled TPluginInfo and returns them as strings, leaving the
 * printing to the caller.
 */
#include "host/info_report.hpp"

#include "host/json_string.hpp"

namespace tbp::host {

std::string FormatInfoText(const TPluginInfo& info) {
  std::string text = "Name:        " + info.name + "\n" +     //
                     "Version:     " + info.version + "\n" +  //
                     "Status:      " + std::to_string(info.status) + "\n" +
                     "NeedConfig:  " + std::to_string(info.needConfig) + "\n" + "Macros:\n";
  for (const std::string& macro : info.macros) text += "  %" + macro + "\n";
  return text;
}

std::string FormatInfoJson(const TPluginInfo& info) {
  // JsonString adds the quotes itself, so only the keys carry them here; the two numbers go in
  // bare.
  std::string json =
      "{\n  \"file\": " + JsonString(info.file) + ",\n  \"name\": " + JsonString(info.name) +
      ",\n  \"version\": " + JsonString(info.version) +
      ",\n  \"status\": " + std::to_string(info.status) +
      ",\n  \"needConfig\": " + std::to_string(info.needConfig) + ",\n  \"macros\": [";
  // The separator precedes each name but the first, so an empty list gives [].
  for (std::size_t i = 0; i < info.macros.size(); ++i) {
    json += (i > 0 ? ", " : "") + JsonString(info.macros[i]);
  }
  return json + "]\n}\n";
}

}  // namespace tbp::host
