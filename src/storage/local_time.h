#pragma once

#include <ctime>
#include <string>

// The current local wall-clock time as "YYYY-MM-DD HH:MM:SS".
std::string current_local_timestamp();

// A broken-down time as the notebook stores dates: "YYYY-MM-DD HH:MM:SS".
std::string format_timestamp(const std::tm& time);
