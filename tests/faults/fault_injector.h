#pragma once

#include "io_shim_vfs.h"

#include <array>

// Counts the file calls of each kind and fails the K-th call of one chosen kind with the engine's
// I/O error: only that call (a passing fault), or that call and every later one of its kind (a disk
// that has gone bad).
class FaultInjector final : public IoInterceptor {
public:
    enum class Mode { Once, FromThenOn };

    // Starts counting from zero with no fault armed.
    void reset() {
        counts_ = {};
        armed_ = false;
        fired_ = 0;
    }
    void arm(IoKind kind, int k, Mode mode) {
        reset();
        armed_ = true;
        kind_ = kind;
        k_ = k;
        mode_ = mode;
    }

    int count(IoKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    // How many calls were failed since the last reset or arm.
    int fired() const { return fired_; }

    int before(const IoCall& call) override {
        const int n = ++counts_[static_cast<std::size_t>(call.kind)];
        if (!armed_ || call.kind != kind_) {
            return SQLITE_OK;
        }
        if (n == k_ || (mode_ == Mode::FromThenOn && n > k_)) {
            ++fired_;
            return io_error_code(call.kind);
        }
        return SQLITE_OK;
    }

private:
    std::array<int, io_kind_count> counts_{};
    bool armed_ = false;
    IoKind kind_ = IoKind::Read;
    int k_ = 0;
    Mode mode_ = Mode::Once;
    int fired_ = 0;
};
