// Owning list of records, addressed by zero-based index.
#pragma once

#include <algorithm>
#include <cstddef>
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
//
// A record keeps its address for as long as it lives. Records are placed in blocks that
// the list allocates a few at a time: a triangulation writes millions of them, and one
// allocation each cost more time and memory than the records themselves. The room of a
// record freed before Clear is not reused.
template <class T>
class TListaMoja {
  public:
    TListaMoja() = default;
    TListaMoja(const TListaMoja&) = delete;
    TListaMoja& operator=(const TListaMoja&) = delete;
    TListaMoja(TListaMoja&& other) noexcept { Take(other); }
    TListaMoja& operator=(TListaMoja&& other) noexcept {
        if (this != &other) {
            Clear();
            Take(other);
        }
        return *this;
    }
    ~TListaMoja() { Clear(); }

    int Count() const { return static_cast<int>(items_.size()); }

    // Appends a copy of the record; returns its index.
    int Add(const T& value) { return Emplace(value); }
    int Add(T&& value) { return Emplace(std::move(value)); }
    // Appends the record (moved into the list's storage) and frees the one given; a null
    // record makes a null entry.
    int Add(std::unique_ptr<T> record) {
        if (record == nullptr) {
            items_.push_back(nullptr);
            return Count() - 1;
        }
        return Emplace(std::move(*record));
    }

    // The entry at index (null for a freed entry); raises EListError outside the list.
    T* Items(int index) const { return items_[Check(index)]; }

    // The record at index; an index outside the list or a null entry raises EListError.
    T& operator[](int index) const {
        T* p = Items(index);
        if (p == nullptr) throw EListError(index);
        return *p;
    }

    // Frees the record of entry index and leaves the entry null, so no index shifts.
    void FreeItem(int index) {
        T*& p = items_[Check(index)];
        if (p != nullptr) std::destroy_at(std::exchange(p, nullptr));
    }

    // Frees the record of entry index (nothing if null) and removes the entry.
    void Delete(int index) {
        FreeItem(index);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    }

    // Frees every record, from the last entry to the first, then empties the list.
    void Clear() {
        while (!items_.empty()) {
            if (items_.back() != nullptr) std::destroy_at(items_.back());
            items_.pop_back();
        }
        blocks_.clear();
        next_ = nullptr;
        room_ = 0;
    }

    void Reserve(int n) { items_.reserve(static_cast<std::size_t>(n)); }

  private:
    static constexpr std::size_t kFirstBlock = 64;
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 16;

    struct BlockFree {
        std::size_t size;
        void operator()(T* p) const { std::allocator<T>().deallocate(p, size); }
    };
    using Block = std::unique_ptr<T, BlockFree>;

    template <class V>
    int Emplace(V&& value) {
        if (room_ == 0) Grow();
        items_.push_back(nullptr);
        try {
            items_.back() = std::construct_at(next_, std::forward<V>(value));
        } catch (...) {
            items_.pop_back();
            throw;
        }
        ++next_;
        --room_;
        return Count() - 1;
    }

    void Grow() {
        const std::size_t size =
            blocks_.empty() ? kFirstBlock
                            : std::min(2 * blocks_.back().get_deleter().size, kLargestBlock);
        blocks_.reserve(blocks_.size() + 1);
        blocks_.emplace_back(std::allocator<T>().allocate(size), BlockFree{size});
        next_ = blocks_.back().get();
        room_ = size;
    }

    void Take(TListaMoja& other) noexcept {
        items_ = std::move(other.items_);
        blocks_ = std::move(other.blocks_);
        next_ = std::exchange(other.next_, nullptr);
        room_ = std::exchange(other.room_, 0);
        other.items_.clear();
        other.blocks_.clear();
    }

    std::size_t Check(int index) const {
        if (index < 0 || index >= Count()) throw EListError(index);
        return static_cast<std::size_t>(index);
    }

    std::vector<T*> items_;
    std::vector<Block> blocks_;  // storage of the records, in the order of their Add
    T* next_ = nullptr;          // the next free room in the last block
    std::size_t room_ = 0;
};

// The records in list order, copied into a vector; a null entry raises EListError as
// indexing does.
template <class T>
std::vector<T> ToVector(const TListaMoja<T>& list) {
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

}  // namespace kestrum
