#include "core/motion/pose_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/motion/motion.h"
#include "tests/support/clip_builder.h"
#include "tests/support/math_tables.h"
#include "tests/support/motion_printers.h"
#include "tests/support/printers.h"

namespace morvek_core::motion::memo_test {
namespace {

using morvek_test::ClipBuilder;
using morvek_test::key;
using morvek_test::part_chain;
using morvek_test::Track;

using Clips = std::vector<Clip>;

const math::Math& m() { return morvek_test::synthetic_math(); }
const Basis& basis() { return m().tables().motion_basis; }

// A wave over `duration` frames, different for every part.
Track wave(int16_t duration, int16_t part) {
    return {key(0, int16_t(10 * part), 0, -5), key(int16_t(duration / 2), 900, int16_t(-700 + part), 333),
            key(duration, int16_t(7 - part), 5, int16_t(40 * part))};
}

// A looping clip, a blending one, a one-frame one and one whose third part's
// track is broken.
std::shared_ptr<const Clips> clips() {
    Clips list;
    for (int16_t id = 1; id <= 2; ++id) {
        ClipBuilder clip(id);
        const int16_t duration = int16_t(6 + 3 * id);
        clip.duration(duration).sweep(int8_t(id == 2 ? -3 : 0)).root(wave(duration, 9));
        for (int16_t j = 0; j < 4; ++j) clip.bone(wave(duration, int16_t(j + id)));
        list.push_back(clip.build());
    }
    list.push_back(ClipBuilder(3).duration(0).root({key(0, 5, 0, 0)}).bones(4, {key(0, 11, 22, 33)}).build());
    list.push_back(ClipBuilder(4)
                       .duration(8)
                       .root({key(0, 30, 0, 0), key(8, 30, 0, 0)})
                       .bones(2, {key(0, 100, 0, 0), key(8, 100, 0, 0)})
                       .bone({})
                       .bone({key(0, 100, 0, 0), key(8, 100, 0, 0)})
                       .build());
    return std::make_shared<const Clips>(std::move(list));
}

// A motion over four chained parts bound into a scene.
struct Body {
    Motion motion = Motion::create(part_chain(4, {0, -100, 0})).value();
    scene::Scene scene;
    std::vector<size_t> models = motion.pose.bind(scene, 0, m());
};

// Every update's pose and scene over clip changes, masks, blends, freezes
// and a failing clip, played through `memo` or sampled afresh.
struct Played {
    std::vector<Motion> motions;
    std::vector<scene::Scene> scenes;
    std::vector<std::string> errors;
    bool operator==(const Played&) const = default;
};

Played play(const Clips& list, PoseMemo* memo, const std::shared_ptr<const Clips>& held) {
    Body body;
    Played out;
    for (int u = 0; u < 90; ++u) {
        const size_t clip = size_t(u / 15 % 4);
        if (u % 15 == 0) {
            EXPECT_TRUE(body.motion.select_clip(clip, list).ok());
        }
        body.motion.mask = u % 30 < 20 ? 0xFFFFFFFFu : 0x5u;
        if (memo) memo->use(held, m());
        const bool held_pose = body.motion.loops < 0;
        const auto played = body.motion.play_sampled(list, basis(), u % 7 != 3, sample, memo);
        out.errors.push_back(played.ok() ? "" : played.error());
        if (played.ok() && !held_pose) {
            const auto status = body.motion.pose.publish(body.scene, body.models, m(), body.motion.mask, 4,
                                                         memo ? memo->last(m()) : nullptr);
            EXPECT_TRUE(status.ok()) << u;
        }
        out.motions.push_back(body.motion);
        out.scenes.push_back(body.scene);
    }
    return out;
}

TEST(PoseMemo, PlaysAsSamplingAfresh) {
    const auto list = clips();
    const Played plain = play(*list, nullptr, nullptr);
    EXPECT_NE(std::count(plain.errors.begin(), plain.errors.end(), "Empty animation track"), 0);
    PoseMemo memo;
    // The first pass fills the memo, the second reads it.
    EXPECT_EQ(play(*list, &memo, list), plain);
    EXPECT_EQ(play(*list, &memo, list), plain);
    // A memo holding another list (or none) is not read for these clips.
    const auto other = clips();
    EXPECT_EQ(play(*list, &memo, other), plain);
    EXPECT_EQ(play(*list, &memo, nullptr), plain);
}

TEST(PoseMemo, FramesAreTheSamples) {
    const auto list = clips();
    PoseMemo memo;
    memo.use(list, m());
    const Clip& clip = (*list)[1];
    for (int16_t t : {int16_t(0), int16_t(4), int16_t(12), int16_t(4)}) {
        const PoseMemo::Frame* frame = memo.frame(clip, t, basis());
        ASSERT_NE(frame, nullptr) << t;
        EXPECT_EQ(memo.last(m()), frame);
        EXPECT_EQ(frame->root, sample(clip.root, t, clip.duration, basis()).value()) << t;
        ASSERT_EQ(frame->bones.size(), clip.bones.size());
        for (size_t j = 0; j < clip.bones.size(); ++j) {
            EXPECT_EQ(frame->bones[j], sample(clip.bones[j], t, clip.duration, basis()).value()) << t << " " << j;
            EXPECT_EQ(frame->rotations[j], m().rotate_yxz(frame->bones[j])) << t << " " << j;
        }
    }

    // Not kept: a broken track, a time outside the clip, a clip of another
    // list, another basis; and no frame is handed out for them.
    struct Case {
        const char* name;
        const Clip* clip;
        int16_t time;
        const Basis* basis;
    };
    const Clip stray = clip;
    const Basis copied = basis();
    const Case cases[] = {
        {"broken track", &(*list)[3], 2, &basis()},
        {"after the end", &clip, 13, &basis()},
        {"before the start", &clip, -1, &basis()},
        {"another list", &stray, 2, &basis()},
        {"another basis", &clip, 2, &copied},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memo.frame(*c.clip, c.time, *c.basis), nullptr) << c.name;
        EXPECT_EQ(memo.last(m()), nullptr) << c.name;
    }

    // A frame handed out stays where it is while the others are made, and
    // is handed out again.
    const PoseMemo::Frame* kept = memo.frame(clip, 0, basis());
    ASSERT_NE(kept, nullptr);
    const PoseMemo::Frame copy = *kept;
    for (const Clip& other : *list)
        for (int16_t t = 0; t <= other.duration; ++t) (void)memo.frame(other, t, basis());
    EXPECT_EQ(memo.frame(clip, 0, basis()), kept);
    EXPECT_EQ(kept->bones, copy.bones);
    EXPECT_EQ(kept->rotations, copy.rotations);

    // A new list forgets the old one's frames.
    ASSERT_NE(memo.frame(clip, 4, basis()), nullptr);
    memo.use(clips(), m());
    EXPECT_EQ(memo.last(m()), nullptr);
    EXPECT_EQ(memo.frame(clip, 4, basis()), nullptr);
}

}  // namespace
}  // namespace morvek_core::motion::memo_test
