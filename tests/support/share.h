// A value moved into shared, read-only ownership, as a mission's assets hold
// their tables.
#pragma once

#include <memory>
#include <utility>

namespace morvek_test {

template <class T>
std::shared_ptr<const T> share(T value) {
    return std::make_shared<const T>(std::move(value));
}

}  // namespace morvek_test
