#pragma once
// Hash map that remembers insertion order: lookups go through a hash index,
// iteration walks the entries in the order they were first inserted.
// The tables are walked in file order by the wheel, the score search and the shop.
//
// Do not change an entry's key through an iterator; values may be modified freely.

#include <cstddef>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

template <class K, class V>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    // Adds key -> value; returns false (and changes nothing) when the key is already present.
    bool insert(const K& key, V value) {
        if (index_.count(key)) return false;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, std::move(value));
        return true;
    }

    // Value of key, default-constructed and appended when missing (assignment form).
    V& operator[](const K& key) {
        auto it = index_.find(key);
        if (it != index_.end()) return entries_[it->second].second;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }

    // Value of key; throws std::out_of_range when missing.
    V& at(const K& key) {
        V* v = find(key);
        if (!v) throw std::out_of_range("OrderedMap::at: key not present");
        return *v;
    }
    const V& at(const K& key) const {
        const V* v = find(key);
        if (!v) throw std::out_of_range("OrderedMap::at: key not present");
        return *v;
    }

    // Pointer to the value of key, or nullptr.
    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    bool contains(const K& key) const { return index_.count(key) != 0; }
    std::size_t count(const K& key) const { return index_.count(key); }

    // Removes key, keeping the order of the others (linear in size).
    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        const std::size_t pos = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
        for (auto& [k, i] : index_)
            if (i > pos) --i;
        return true;
    }

    void clear() {
        index_.clear();
        entries_.clear();
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Entry by insertion position (0-based).
    value_type& entryAt(std::size_t pos) { return entries_.at(pos); }
    const value_type& entryAt(std::size_t pos) const { return entries_.at(pos); }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::unordered_map<K, std::size_t> index_;
    std::vector<value_type> entries_;
};
