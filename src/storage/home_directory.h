#pragma once

#include <optional>
#include <string>

// The current user's home directory: HOME when it is set and not empty, otherwise the account's
// entry in the user database. Nothing when neither gives an absolute path.
std::optional<std::string> home_directory();
