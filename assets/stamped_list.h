// A list that keeps a change stamp per element, so that a rewind frame
// copies the form of an element nothing touched since the last frame
// without reading it (frame_writer.h). It behaves as std::vector does:
// copies are deep, equality compares the elements, and its stored form
// (binary and JSON) is that of a list.
//
// Every way to change an element passes through the list: its non-const
// accessors renew that element's stamp, its non-const iteration and data()
// every element's, and a change of size or a move to another allocation the
// stamps of every element it may shift. A reference kept and written after
// the next frame began would miss; one kept within an update is fine.
// A copy takes fresh stamps; a move takes the stamps along with the
// allocation.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "assets/change_stamp.h"
#include "assets/codec.h"

namespace morvek_assets {

template <class E>
class StampedList;

template <class T>
struct is_stamped_list : std::false_type {};
template <class E>
struct is_stamped_list<StampedList<E>> : std::true_type {};

template <class E>
class StampedList {
public:
    using value_type = E;
    using size_type = size_t;
    using reference = E&;
    using const_reference = const E&;
    using iterator = typename std::vector<E>::iterator;
    using const_iterator = typename std::vector<E>::const_iterator;

    StampedList() = default;
    explicit StampedList(size_t n) : items_(n), stamps_(n, now()) {}
    StampedList(size_t n, const E& e) : items_(n, e), stamps_(n, now()) {}
    StampedList(std::initializer_list<E> items) : items_(items), stamps_(items_.size(), now()) {}
    StampedList(std::vector<E> items) : items_(std::move(items)), stamps_(items_.size(), now()) {}
    StampedList(const StampedList& other) : items_(other.items_), stamps_(items_.size(), now()) {}
    StampedList(StampedList&& other) noexcept = default;

    StampedList& operator=(const StampedList& other) {
        if (this != &other) {
            items_ = other.items_;
            stamps_.assign(items_.size(), now());
        }
        return *this;
    }
    StampedList& operator=(StampedList&& other) noexcept = default;

    // Reading.
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    size_t capacity() const { return items_.capacity(); }
    const E& operator[](size_t i) const { return items_[i]; }
    const E& at(size_t i) const { return items_.at(i); }
    const E& front() const { return items_.front(); }
    const E& back() const { return items_.back(); }
    const E* data() const { return items_.data(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const_iterator cbegin() const { return items_.begin(); }
    const_iterator cend() const { return items_.end(); }
    const std::vector<E>& items() const { return items_; }
    operator const std::vector<E>&() const { return items_; }

    // Writing: each renews the stamps of what it may change.
    E& operator[](size_t i) {
        stamps_[i] = now();
        return items_[i];
    }
    E& at(size_t i) {
        E& e = items_.at(i);
        stamps_[i] = now();
        return e;
    }
    E& front() { return (*this)[0]; }
    E& back() { return (*this)[items_.size() - 1]; }
    E* data() {
        renew_all();
        return items_.data();
    }
    iterator begin() {
        renew_all();
        return items_.begin();
    }
    iterator end() { return items_.end(); }

    // Writes to many elements in a loop, through plain pointers: each
    // element reached renews its stamp. Valid while the list keeps its size.
    class Edits {
    public:
        E& operator[](size_t i) const {
            stamps_[i] = now_;
            return items_[i];
        }

    private:
        friend class StampedList;
        Edits(E* items, uint64_t* stamps) : items_(items), stamps_(stamps), now_(StampedList::now()) {}
        E* items_;
        uint64_t* stamps_;
        uint64_t now_;
    };
    Edits edits() { return Edits(items_.data(), stamps_.data()); }

    void push_back(const E& e) { grown([&] { items_.push_back(e); }); }
    void push_back(E&& e) { grown([&] { items_.push_back(std::move(e)); }); }
    template <class... A>
    E& emplace_back(A&&... args) {
        grown([&] { items_.emplace_back(std::forward<A>(args)...); });
        return items_.back();
    }
    void pop_back() {
        items_.pop_back();
        stamps_.pop_back();
    }
    void resize(size_t n) {
        grown([&] { items_.resize(n); });
    }
    void resize(size_t n, const E& e) {
        grown([&] { items_.resize(n, e); });
    }
    void reserve(size_t n) {
        grown([&] { items_.reserve(n); });
    }
    void clear() {
        items_.clear();
        stamps_.clear();
    }
    void assign(size_t n, const E& e) {
        items_.assign(n, e);
        stamps_.assign(n, now());
    }
    template <class It>
    void assign(It first, It last) {
        items_.assign(first, last);
        stamps_.assign(items_.size(), now());
    }
    iterator erase(const_iterator at) { return shifted(at, [&] { return items_.erase(at); }); }
    iterator erase(const_iterator first, const_iterator last) {
        return shifted(first, [&] { return items_.erase(first, last); });
    }
    iterator insert(const_iterator at, const E& e) { return shifted(at, [&] { return items_.insert(at, e); }); }

    bool operator==(const StampedList& other) const { return items_ == other.items_; }

    // The stamp of element i's last access that could change it, and the
    // allocation the stamps hold for.
    uint64_t stamp(size_t i) const { return stamps_[i]; }
    const uint64_t* stamps() const { return stamps_.data(); }
    const void* owner() const { return items_.data(); }

private:
    static uint64_t now() { return checkpoint::memo::current_stamp(); }
    void renew_all() { std::fill(stamps_.begin(), stamps_.end(), now()); }

    // A change of size: new elements take fresh stamps; a move to another
    // allocation renews every stamp, so that stamps a frame met belong to
    // the allocation it met them in.
    template <class F>
    void grown(F&& change) {
        const E* before = items_.data();
        change();
        if (items_.data() != before)
            stamps_.assign(items_.size(), now());
        else
            stamps_.resize(items_.size(), now());
    }
    // A change that shifts the elements from `at` on.
    template <class F>
    iterator shifted(const_iterator at, F&& change) {
        const size_t from = size_t(at - items_.cbegin());
        const E* before = items_.data();
        iterator result = change();
        if (items_.data() != before) {
            stamps_.assign(items_.size(), now());
        } else {
            stamps_.resize(items_.size());
            std::fill(stamps_.begin() + ptrdiff_t(std::min(from, stamps_.size())), stamps_.end(), now());
        }
        return result;
    }

    std::vector<E> items_;
    std::vector<uint64_t> stamps_;
};

// The shared codec reads and writes it as the list it stands for.
namespace codec {
template <class E>
struct is_vector<StampedList<E>> : std::true_type {};
}  // namespace codec

}  // namespace morvek_assets
