/*
 * Turns a broken-down time into fixed-width date text through strftime, taking the current time
 * from the system clock in the local zone.
 */
#include "local_time.h"

#include <array>
#include <ctime>

std::string current_local_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return format_timestamp(local);
}

std::string format_timestamp(const std::tm& time) {
    std::array<char, 32> text{};
    const std::size_t written = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &time);
    return std::string(text.data(), written);
}
