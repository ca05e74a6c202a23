// Native sessions of the shared synthetic disc and of the kit's corner:
// each is loaded once per test program and copied by the tests that step it.
//
//     Session s = morvek_test::native_session(morvek_test::kSessionSequences[0]);
//     Session corner = morvek_test::kit_corner_session();
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "pc/morvek2/native/session.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/morvek2_world.h"

namespace morvek_test {

inline constexpr uint32_t kNativeSessionSeed = 7;

inline const morvek_pc::morvek2::native::Session& native_session(size_t sequence) {
    static std::map<size_t, morvek_pc::morvek2::native::Session> sessions;
    auto found = sessions.find(sequence);
    if (found == sessions.end()) {
        auto session =
            morvek_pc::morvek2::native::Session::load(SessionDisc::shared().input(), sequence, kNativeSessionSeed);
        EXPECT_TRUE(session.ok()) << session.error();
        found = sessions.emplace(sequence, std::move(session).value()).first;
    }
    return found->second;
}

// The kit's patrolled sequence, on seed 1.
inline morvek_pc::morvek2::native::Session kit_corner_session() {
    static const morvek_pc::morvek2::native::Session corner = [] {
        auto loaded = morvek_pc::morvek2::native::Session::load(Morvek2Kit::shared().input(), kKitPatrolSequence, 1);
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        return std::move(loaded).value();
    }();
    return corner;
}

}  // namespace morvek_test
