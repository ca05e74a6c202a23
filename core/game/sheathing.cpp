/*
 * Clamps the sheathing settings, finds the clip and striking limbs of an installed unarmed attack,
 * and turns a button into draw or sheathe requests. The lookups walk `attacks` in order, so the
 * first entry wins when an action or clip occurs twice. A missing clip or match gives an empty
 * result, not an error.
 */
#include "core/game/sheathing.h"

#include <algorithm>

namespace morvek_core::game::sheathing {
namespace {

struct Fold {
    UnarmedStyle style;
    int16_t from;
    int16_t to;
};

// Actions a style has no moves of its own for play those of a neighbour.
constexpr std::array<Fold, 8> kFolds = {{
    {UnarmedStyle::Brennomar, 0x0707, 0x0706},
    {UnarmedStyle::Brennomar, 0x0708, 0x0706},
    {UnarmedStyle::Brennomar, 0x070A, 0x0709},
    {UnarmedStyle::Brennomar, 0x070B, 0x0709},
    {UnarmedStyle::Brennomar, 0x0712, 0x0711},
    {UnarmedStyle::Murreth, 0x0702, 0x0701},
    {UnarmedStyle::Murreth, 0x0703, 0x0701},
    {UnarmedStyle::Murreth, 0x0708, 0x0707},
}};

// One pass is enough, as no fold's target is a source for the same style. Action 0x0708 becomes
// 0x0707 for Murreth but 0x0706 for Brennomar.
int16_t folded(UnarmedStyle style, int16_t action) {
    for (const Fold& f : kFolds)
        if (f.style == style && f.from == action) return f.to;
    return action;
}

}  // namespace

void Settings::validate() {
    speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
    visibility = std::clamp(visibility, kMinVisibility, kMaxVisibility);
    damage = std::clamp(damage, kMinDamage, kMaxDamage);
}

std::optional<size_t> State::unarmed_clip(int16_t action) const {
    const int16_t wanted = folded(loaded_style, action);
    for (const AttackMotion& attack : attacks)
        if (attack.action == wanted) return attack.clip;
    return std::nullopt;
}

bool State::contains_attack(std::optional<size_t> clip) const {
    return clip && std::any_of(attacks.begin(), attacks.end(), [&](const AttackMotion& a) { return a.clip == *clip; });
}

std::optional<std::array<std::optional<size_t>, 2>> State::contact(std::optional<size_t> clip) const {
    if (!clip) return std::nullopt;
    for (const AttackMotion& attack : attacks) {
        if (attack.clip != *clip) continue;
        if (!attack.contacts[0]) return std::nullopt;
        return attack.contacts;
    }
    return std::nullopt;
}

void State::latch(bool live, bool down) {
    const bool now = live && down;
    // Must read the old `held` before it is overwritten. An update without live input clears it,
    // so a button kept down across such an update requests again.
    requested = now && !held;
    held = now;
}

}  // namespace morvek_core::game::sheathing
