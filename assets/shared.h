// Content equality of parts held through shared pointers: records that share
// their large parts between copies still compare by what they hold.
#pragma once

#include <memory>

namespace morvek_assets {

// The same allocation, or both set and equal by value.
template <class T>
bool same_content(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    return a == b || (a && b && *a == *b);
}

}  // namespace morvek_assets
