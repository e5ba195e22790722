/*
 * Fills one Settings by running the table's rows over it in order, stopping at the first refusal,
 * and judges a single value with those same readers, through a lookup that shows them that value
 * almost alone.
 */
#include "session/settings.h"

namespace kazmap::host {

std::optional<std::string> RefuseSettingValue(std::string_view setting,
                                              const std::string& value) {
  const SettingName* name = FindSetting(setting);
  // A non-empty value of a setting marked names_folder passes without a look at the disk; an empty
  // one still goes on to its reader.
  if (name != nullptr && name->decl->names_folder && !value.empty()) {
    return std::nullopt;
  }
  // The value alone; for the current directory every drive stands, so
  // that only its form is looked at.
  const bool curdir = setting == "KAZMAP_CURDIR";
  const auto alone = [&](const char* variable) -> const char* {
    if (variable == setting) return value.c_str();
    if (curdir && std::string_view(variable).starts_with("KAZMAP_DRIVE_")) {
      return "/";
    }
    return nullptr;
  };
  std::string error;
  if (ReadSettings(alone, "/", &error)) return std::nullopt;
  return error;
}

std::optional<Settings> ReadSettings(const VariableLookup& lookup,
                                     const std::string& working_folder,
                                     std::string* error) {
  Settings s;
  for (const SettingSpec& decl : SettingTable()) {
    if (auto refusal = ReadSetting(decl, lookup, working_folder, &s)) {
      *error = OneLine(*refusal);
      return std::nullopt;
    }
  }
  return s;
}

}  // namespace kazmap::host
