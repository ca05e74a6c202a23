// A disjoint-set forest over items numbered from 0, roots found with path
// halving: the mesh passes group triangles and corners with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvek_pc::visuals {

class Forest {
public:
    explicit Forest(size_t count = 0) {
        for (size_t i = 0; i < count; ++i) add();
    }
    // A new item, its own root.
    uint32_t add() {
        parent_.push_back(uint32_t(parent_.size()));
        return parent_.back();
    }
    // Every node on the way points to its grandparent.
    uint32_t find(uint32_t v) {
        while (parent_[v] != v) {
            parent_[v] = parent_[parent_[v]];
            v = parent_[v];
        }
        return v;
    }
    // One root becomes a child of another.
    void attach(uint32_t child_root, uint32_t root) { parent_[child_root] = root; }

private:
    std::vector<uint32_t> parent_;
};

}  // namespace morvek_pc::visuals
