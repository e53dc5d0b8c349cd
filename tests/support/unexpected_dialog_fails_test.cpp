// In a GoogleTest executable an unexpected dialog fails the running test and the test goes on, so
// that its other checks still report.
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

void report_unexpected_dialog(const std::string& description) {
    ADD_FAILURE() << description;
}
