// Owning list of individually allocated records, addressed by zero-based index.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrum {

// Raised for an index outside 0..Count-1. Callers report it; nothing reads past the list.
class EListError : public std::out_of_range {
  public:
    explicit EListError(long long index)
        : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"),
          index_(index) {}
    long long Index() const { return index_; }

  private:
    long long index_;
};

// Every non-null entry owns one record; removing an entry frees its record. Entries are
// null only transiently (the densification frees the points it drops, then compacts).
template <class T>
class TListaMoja {
  public:
    TListaMoja() = default;
    TListaMoja(const TListaMoja&) = delete;
    TListaMoja& operator=(const TListaMoja&) = delete;
    TListaMoja(TListaMoja&&) noexcept = default;
    TListaMoja& operator=(TListaMoja&&) noexcept = default;

    int Count() const { return static_cast<int>(items_.size()); }

    // Appends the record and takes ownership; returns its index.
    int Add(std::unique_ptr<T> record) {
        items_.push_back(std::move(record));
        return Count() - 1;
    }
    int Add(const T& value) { return Add(std::make_unique<T>(value)); }

    // The entry at index (null for a freed entry); raises EListError outside the list.
    T* Items(int index) const { return items_[Check(index)].get(); }

    // The record at index; an index outside the list or a null entry raises EListError.
    T& operator[](int index) const {
        T* p = Items(index);
        if (p == nullptr) throw EListError(index);
        return *p;
    }

    // Frees the record of entry index and leaves the entry null, so no index shifts.
    void FreeItem(int index) { items_[Check(index)].reset(); }

    // Frees the record of entry index (nothing if null) and removes the entry.
    void Delete(int index) { items_.erase(items_.begin() + Check(index)); }

    // Frees every record, from the last entry to the first, then empties the list.
    void Clear() {
        while (!items_.empty())
            items_.pop_back();
    }

    void Reserve(int n) { items_.reserve(static_cast<std::size_t>(n)); }

    ~TListaMoja() { Clear(); }

  private:
    std::size_t Check(int index) const {
        if (index < 0 || index >= Count()) throw EListError(index);
        return static_cast<std::size_t>(index);
    }

    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace kestrum
