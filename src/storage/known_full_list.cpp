#include "known_full_list.h"

#include <utility>

void KnownFullList::remember(std::shared_ptr<const NoteRows> rows, std::int64_t version) {
    rows_ = std::move(rows);
    version_ = version;
    pending_.clear();
}

std::shared_ptr<const NoteRows> KnownFullList::at_version(std::int64_t version) {
    if (!rows_ || version_ != version) {
        forget();
        return nullptr;
    }
    // Kept aside until every write is applied, so a failure leaves the list and the writes as they were.
    std::shared_ptr<const NoteRows> current = rows_;
    for (const OwnWrite& write : pending_) {
        std::optional<NoteRows> changed = apply_own_write(*current, write);
        if (!changed) {
            forget();
            return nullptr;
        }
        current = std::make_shared<const NoteRows>(std::move(*changed));
    }
    rows_ = std::move(current);
    pending_.clear();
    return rows_;
}

void KnownFullList::written(OwnWrite write) noexcept {
    if (!version_) {
        return;
    }
    try {
        pending_.push_back(std::move(write));
    } catch (...) {
        forget(); // without room to keep the write, the list is simply read again
    }
}

void KnownFullList::forget() {
    version_.reset();
    pending_.clear();
}
