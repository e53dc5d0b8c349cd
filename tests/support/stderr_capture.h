/*
 * Points the process's error descriptor at a temporary file, so output from C stdio, C++ streams
 * and libraries alike is collected, and puts the real stream back on text() or on destruction.
 */
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// Collects what is written to the standard error stream while the object lives.
class StderrCapture {
public:
    StderrCapture() {
        // Flushed first, so that text buffered before the capture goes to the old destination and
        // not into the file.
        std::fflush(stderr);
        char name[] = "/tmp/notebook-stderr-XXXXXX";
        file_fd_ = mkstemp(name);
        file_name_ = name;
        saved_fd_ = dup(STDERR_FILENO);
        dup2(file_fd_, STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        std::remove(file_name_.c_str());
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written so far; stops the capture.
    std::string text() {
        restore();
        std::ifstream in(file_name_);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    void restore() {
        if (saved_fd_ < 0) {
            return;
        }
        std::fflush(stderr);
        dup2(saved_fd_, STDERR_FILENO);
        close(saved_fd_);
        close(file_fd_);
        // Marks the capture as ended: the destructor calls restore() again after text(), and must
        // not close the same descriptors twice.
        saved_fd_ = -1;
    }

    std::string file_name_;
    int file_fd_ = -1;
    int saved_fd_ = -1;
};
