#pragma once

#include <string>

// The current local wall-clock time as "YYYY-MM-DD HH:MM:SS".
std::string current_local_timestamp();
