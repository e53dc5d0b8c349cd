#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of what a program wrote: every line break ends a line, and text after the last one is a
// line too. The one way tests split an output or error stream, so that they all count alike.
inline std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}
