#pragma once

#include <exception>
#include <string_view>
#include <utility>

// Writes one line about a failed action to the standard error stream.
void report_failed_action(std::string_view action, std::string_view message) noexcept;

// The one place where an action's failure stops: the rest of the action is abandoned, the failure
// is reported on the standard error stream, and the event loop goes on. No exception may cross
// the Qt event loop, so every handler the toolkit calls runs through here.
template <typename Handler> void run_guarded(std::string_view action, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        report_failed_action(action, e.what());
    } catch (...) {
        report_failed_action(action, "unknown error");
    }
}
