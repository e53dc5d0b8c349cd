#pragma once

#include <QString>
#include <string>
#include <string_view>

// The UTF-8 form of a text the user typed or pasted. A lone surrogate (half of a broken pair,
// which a paste can carry) is no character and has no UTF-8 form: it becomes U+FFFD, the
// replacement character, which the list then shows, rather than the '?' Qt would write silently.
std::string to_utf8(const QString& text);

// A text of the notebook file (UTF-8) as the window shows it.
QString from_utf8(std::string_view utf8);
