// A map kept as one sorted list of entries: the interface of std::map that
// the records' readers use, without a node per entry. Refilling it in key
// order reuses its room, so that a value rebuilt every update allocates
// nothing once it has grown. Its binary and JSON forms are a map's (the
// codec treats it as one), so a record may hold either.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace morvek_assets {

template <class K, class V, class Compare = std::less<K>>
class FlatMap {
public:
    using key_type = K;
    using mapped_type = V;
    // The key is writable through an iterator only so that entries can be
    // refilled in place; a writer keeps the keys ascending and unique.
    using value_type = std::pair<K, V>;
    using key_compare = Compare;
    using size_type = size_t;
    using Entries = std::vector<value_type>;
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;
    using reverse_iterator = typename Entries::reverse_iterator;
    using const_reverse_iterator = typename Entries::const_reverse_iterator;

    FlatMap() = default;
    FlatMap(std::initializer_list<value_type> entries) {
        for (const auto& e : entries) emplace(e.first, e.second);
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    reverse_iterator rbegin() { return entries_.rbegin(); }
    reverse_iterator rend() { return entries_.rend(); }
    const_reverse_iterator rbegin() const { return entries_.rbegin(); }
    const_reverse_iterator rend() const { return entries_.rend(); }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    void reserve(size_t n) { entries_.reserve(n); }
    void swap(FlatMap& other) noexcept { entries_.swap(other.entries_); }
    key_compare key_comp() const { return Compare{}; }

    // The entries in key order, for a writer that refills them in place.
    Entries& entries() { return entries_; }
    const Entries& entries() const { return entries_; }

    iterator lower_bound(const K& key) {
        return std::lower_bound(entries_.begin(), entries_.end(), key, before_key);
    }
    const_iterator lower_bound(const K& key) const {
        return std::lower_bound(entries_.begin(), entries_.end(), key, before_key);
    }
    iterator find(const K& key) {
        const auto at = lower_bound(key);
        return at != end() && !Compare{}(key, at->first) ? at : end();
    }
    const_iterator find(const K& key) const {
        const auto at = lower_bound(key);
        return at != end() && !Compare{}(key, at->first) ? at : end();
    }
    bool contains(const K& key) const { return find(key) != end(); }
    size_t count(const K& key) const { return contains(key) ? 1 : 0; }
    V& at(const K& key) {
        const auto found = find(key);
        if (found == end()) throw std::out_of_range("FlatMap::at");
        return found->second;
    }
    const V& at(const K& key) const {
        const auto found = find(key);
        if (found == end()) throw std::out_of_range("FlatMap::at");
        return found->second;
    }
    V& operator[](const K& key) { return emplace(key, V{}).first->second; }

    // As std::map's: an existing key keeps its value. An entry after the
    // last one is appended without a search.
    template <class KK, class VV>
    std::pair<iterator, bool> emplace(KK&& key, VV&& value) {
        auto at = place(key);
        if (at != end() && !Compare{}(key, at->first)) return {at, false};
        return {entries_.emplace(at, std::forward<KK>(key), std::forward<VV>(value)), true};
    }
    template <class KK, class VV>
    iterator emplace_hint(const_iterator, KK&& key, VV&& value) {
        return emplace(std::forward<KK>(key), std::forward<VV>(value)).first;
    }
    std::pair<iterator, bool> insert(const value_type& entry) { return emplace(entry.first, entry.second); }
    template <class VV>
    std::pair<iterator, bool> insert_or_assign(const K& key, VV&& value) {
        auto at = place(key);
        if (at != end() && !Compare{}(key, at->first)) {
            at->second = std::forward<VV>(value);
            return {at, false};
        }
        return {entries_.emplace(at, key, std::forward<VV>(value)), true};
    }

    // Takes the given entries, in any order, and gives back the former
    // ones: of repeated keys the last stays, as inserting or assigning each
    // in turn leaves it. Entries already ascending are taken as they are.
    void take(Entries& entries) {
        const auto not_before = [](const value_type& a, const value_type& b) { return !Compare{}(a.first, b.first); };
        if (std::adjacent_find(entries.begin(), entries.end(), not_before) != entries.end()) {
            const auto by_key = [](const value_type& a, const value_type& b) { return Compare{}(a.first, b.first); };
            std::stable_sort(entries.begin(), entries.end(), by_key);
            size_t kept = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                if (i + 1 != entries.size() && !Compare{}(entries[i].first, entries[i + 1].first)) continue;
                if (kept != i) entries[kept] = std::move(entries[i]);
                ++kept;
            }
            entries.erase(entries.begin() + ptrdiff_t(kept), entries.end());
        }
        entries_.swap(entries);
    }

    // Every entry of `other` inserted or assigned: in place when this map
    // holds all of its keys, else in one merge of the two.
    void insert_or_assign_all(const FlatMap& other) {
        auto at = entries_.begin();
        bool all = true;
        for (const auto& [key, value] : other) {
            at = std::lower_bound(at, entries_.end(), key, before_key);
            if (at == entries_.end() || Compare{}(key, at->first)) {
                all = false;
                break;
            }
            at->second = value;
        }
        if (all) return;
        Entries merged;
        merged.reserve(entries_.size() + other.size());
        auto mine = entries_.begin();
        for (const auto& entry : other) {
            for (; mine != entries_.end() && Compare{}(mine->first, entry.first); ++mine) merged.push_back(std::move(*mine));
            if (mine != entries_.end() && !Compare{}(entry.first, mine->first)) ++mine;
            merged.push_back(entry);
        }
        for (; mine != entries_.end(); ++mine) merged.push_back(std::move(*mine));
        entries_.swap(merged);
    }

    iterator erase(const_iterator at) { return entries_.erase(at); }
    size_t erase(const K& key) {
        const auto found = find(key);
        if (found == end()) return 0;
        entries_.erase(found);
        return 1;
    }

    bool operator==(const FlatMap&) const = default;

private:
    static bool before_key(const value_type& entry, const K& key) { return Compare{}(entry.first, key); }

    // Where the key goes: the end at once when it follows the last entry.
    iterator place(const K& key) {
        if (entries_.empty() || Compare{}(entries_.back().first, key)) return entries_.end();
        return lower_bound(key);
    }

    Entries entries_;
};

}  // namespace morvek_assets
