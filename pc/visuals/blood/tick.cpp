// The main game's update of the cosmetic blood: following the game's blood
// effects, then wounds, gushes, coats, severed bleeding, drops, runoff and
// pools in a fixed order, so that the same updates draw the same numbers.
#include <algorithm>
#include <cmath>
#include <variant>

#include "assets/format.h"
#include "core/actor/actor.h"
#include "core/game/game.h"
#include "pc/visuals/blood/blood.h"
#include "pc/visuals/death/blood.h"
#include "pc/visuals/models/models.h"
#include "pc/visuals/vec3.h"

namespace morvek_pc::visuals::blood {

namespace {

using morvek_assets::fail;
using morvek_assets::format;
using settings::blood::Style;
namespace part = interpolation::part;

// Caps the stains of one update over all watched effects. An effect left out stays unmarked and is
// tried again next update while it continues.
constexpr size_t kStainsPerUpdate = 12;
constexpr float kJump2 = 1'000'000.0f;          // 1,000 units, squared
constexpr float kWoundReach2 = 2'560'000.0f;    // 1,600 units, squared
// Subtracted from the actor's y, which grows downwards, so wounds are matched from a point 750
// units above its position.
constexpr int32_t kWoundLift = 750;
constexpr uint16_t kFirstDeath = 0x1109;
constexpr uint16_t kLastDeath = 0x110E;

bool wound_gate(const settings::blood::Blood& s) {
    return s.model_stains || (s.drips != Style::Off && s.seconds != 0);
}

bool gushes_on(const settings::blood::Blood& s) {
    return s.death != Style::Off && s.death_gush != 0 && s.gush_seconds != 0 && s.gush_style != Style::Off;
}

bool severed_on(const settings::blood::Blood& s) {
    return s.severed_style != Style::Off && s.severed != 0 && s.severed_seconds != 0;
}

// Tells an effect that is still running from another one now in the same slot. From phase 1,
// counter 4, both (1, 5) and (2, 0) continue it, while (1, 6), (3, 0) or a move of 1,000 units
// does not.
bool continues(const body::Sample& old, const body::Sample& now) {
    const bool stepped = (now.phase == old.phase && int32_t(now.counter) <= int32_t(old.counter) + 1) ||
                         int32_t(now.phase) == int32_t(old.phase) + 1;
    const Point d = vec3::sub(now.position, old.position);
    return stepped && vec3::dot(d, d) < kJump2;
}

}  // namespace

// Settings are taken over on every call, even a repeated one, but the blood itself moves at most
// once per game tick. With blood inactive the call ends before the roster is read.
morvek_assets::Status Blood::tick(const morvek_core::game::Game& game, const models::Models& models,
                                  const surfaces::Surfaces& surfaces, const settings::blood::Blood& group,
                                  const interpolation::Frame* frame) {
    configure(group);
    if (!active(settings)) return {};
    const settings::blood::Blood s = settings;
    const uint64_t update = game.tick;
    std::map<uint64_t, int16_t> now;
    for (const size_t slot : game.roster.live) {
        const morvek_core::actor::Actor* actor = game.roster.get(slot);
        if (!actor) return fail(format("Missing listed actor {}", slot));
        // Health is keyed by root model, and the first of two actors sharing one wins. The null
        // check above covers the whole live list, which lets the wound loop dereference its actors
        // without another.
        now.emplace(actor->root_model, actor->health);
    }
    // A second call for the same tick changes no blood and leaves the sound requests of the first
    // call in place.
    if (last_tick == update) return {};
    sound_requests.clear();
    const death::blood::Presented* shown = death::blood::presented(frame);
    if (game.effects.slots.size() < death::blood::kWatched || game.effects.links.size() < death::blood::kWatched ||
        (shown && shown->effects.slots.size() < death::blood::kWatched))
        return fail("Missing blood effect slots");
    const std::vector<const morvek_core::effects::Effect*> watched = death::blood::slots(game.effects, frame);
    // Blood advances only over consecutive ticks: after 41, 42 goes on, while 43 or 40 starts over
    // with just the log and settings kept. Health is filled in at once, so the next update does
    // not take old damage for a new blow.
    if (!last_tick || *last_tick + 1 != update) {
        Blood fresh;
        fresh.log = std::move(log);
        fresh.settings = settings;
        fresh.last_tick = update;
        fresh.health = std::move(now);
        fresh.seed = 0;
        fresh.samples.reserve(watched.size());
        for (const morvek_core::effects::Effect* effect : watched) fresh.samples.push_back(body::sample(effect, true));
        *this = std::move(fresh);
        return {};
    }
    // Set before the steps that can fail, so calling again for a tick that failed later on returns
    // at the check above and repeats nothing.
    last_tick = update;
    std::optional<Receivers> built;
    // Builds the receivers on first use and hands out the same ones for the rest of the update. A
    // failed build leaves `built` empty and passes its error up.
    const auto receivers = [&]() -> morvek_assets::Result<const Receivers*> {
        if (!built) built = MORVEK_TRY(Receivers::build(game, &models, surfaces));
        return &*built;
    };
    const std::vector<OriginalTexture> sprites = retail_sprites(game);
    // Even a setting of 0 leaves room for 32 marks.
    const size_t limit = std::max<size_t>(s.marks, 32);
    const float f = float(std::min<uint16_t>(s.amount, 200)) / 100.0f;
    // The amount is capped at 200, so the size runs from 45 through 110 at 100 to 175.
    const float stain_size = 45.0f + 65.0f * f;
    const bool ground_retain = retail_style(s.ground) && s.retain_original;
    std::vector<body::Contact> contacts;
    std::vector<std::optional<body::Sample>> next;
    next.reserve(watched.size());
    size_t stains = 0;
    for (size_t i = 0; i < watched.size(); ++i) {
        const std::optional<body::Sample> old = i < samples.size() ? samples[i] : std::nullopt;
        std::optional<body::Sample> fresh = body::sample(watched[i], false);
        const bool same = old && fresh && continues(*old, *fresh);
        // An effect gives a contact once, when it is first seen in phase 0. Wounds, gushes and
        // weapon coats below all work from this list.
        if (fresh && !same && fresh->phase == 0)
            contacts.push_back({death::blood::gore_source(game.effects, frame, i), fresh->position});
        if (ground_retain) {
            // The effect ended or its slot was taken over before its spot was stored, so its last
            // sample is used, unless it never left phase 0.
            if (old && !same && old->phase != 0 && !old->marked)
                retain_spot(*old, sprites, *MORVEK_TRY(receivers()));
            // Must come before the phase 3 test, or an effect staying in phase 3 would store a
            // spot at every update.
            if (same) fresh->marked = old->marked;
            if (fresh && fresh->phase == 3 && !fresh->marked) {
                body::Sample spot = *fresh;
                // The spot lies where the effect was one update earlier, if it was already past
                // phase 0 then.
                if (same && old->phase != 0) spot = *old;
                retain_spot(spot, sprites, *MORVEK_TRY(receivers()));
                fresh->marked = true;
            }
        }
        if (s.ground == Style::Modern && same) {
            if (old->marked) {
                fresh->marked = true;
            } else if (stains < kStainsPerUpdate) {
                Point from = old->position;
                Point to = fresh->position;
                // Leaving phase 0, the path is replaced by a vertical one through the new
                // position: at y 1,000 it runs from 750 down to 1,350.
                if (old->phase == 0 && fresh->phase == 1) {
                    from = {fresh->position[0], fresh->position[1] - 250.0f, fresh->position[2]};
                    to = {fresh->position[0], fresh->position[1] + 350.0f, fresh->position[2]};
                }
                // A stain that fails uses none of the 12 and leaves the effect unmarked, to be
                // tried on its next stretch.
                if (stain(sprites, *MORVEK_TRY(receivers()), from, to, stain_size, limit)) {
                    fresh->marked = true;
                    ++stains;
                }
            }
        }
        // Empty samples are pushed too, because the next update pairs old and new by slot index.
        next.push_back(fresh);
    }
    samples = std::move(next);
    const bool wounding = wound_gate(s);
    for (const size_t slot : game.roster.live) {
        const morvek_core::actor::Actor& actor = *game.roster.get(slot);
        const uint64_t key = actor.root_model;
        const auto before = health.find(key);
        const bool dropped = before != health.end() && before->second > actor.health;
        const uint16_t action = uint16_t(actor.motion.action);
        const bool dying =
            actor.health == 0 && action >= kFirstDeath && action <= kLastDeath && actor.motion.loops >= 0;
        // A killing blow waits here until a contact from the actor's own models comes, perhaps
        // updates later. The wait ends when the actor no longer counts as dying.
        if (dying && dropped && wounding) pending.insert(key);
        if (!dying) pending.erase(key);
        const bool waiting = pending.contains(key);
        if (!wounding || !(dropped || waiting)) continue;
        const Point reference{float(actor.position.x), float(actor.position.y - kWoundLift), float(actor.position.z)};
        const body::Contact* best = nullptr;
        float nearest = 0.0f;
        for (const body::Contact& contact : contacts) {
            const Point d = vec3::sub(contact.position, reference);
            const float d2 = vec3::dot(d, d);
            // Written as a negated less-than so that a NaN distance is rejected too.
            if (!(d2 < kWoundReach2)) continue;
            // A waiting actor accepts blood from its own models alone; one that merely lost health
            // takes the nearest contact in reach, whoever owns it.
            if (waiting && (!contact.owner || std::find(actor.models.begin(), actor.models.end(), size_t(*contact.owner)) ==
                                                  actor.models.end()))
                continue;
            if (best && !(d2 < nearest)) continue;
            best = &contact;
            nearest = d2;
        }
        // Without a contact a dying actor stays pending, but an ordinary loss of health is
        // forgotten with this update.
        if (!best) continue;
        pending.erase(key);
        const std::vector<body::BodyPart> parts = body::collect(game, &models, frame, key);
        const auto direction = body::blow_direction(game, best->position, key);
        wound_body(parts, best->position, direction, s);
    }
    if (gushes_on(s)) {
        if (game.cinematic.active) {
            // During a cinematic the entries stay in the map as stopped, and gush drops already in
            // the air are removed.
            for (auto& [actor, gush] : gushes) gush = gush::Stopped{};
            std::erase_if(drops, [](const Drop& d) { return d.origin == DropOrigin::Gush; });
        } else {
            track_gushes(game, &models, frame, now, contacts, s);
        }
    }
    // Replaced only now, since the wound loop compares against the health of the update before.
    health = std::move(now);
    std::erase_if(pending, [&](uint64_t key) { return !health.contains(key); });
    std::erase_if(pooled, [&](const auto& entry) {
        const auto found = health.find(entry.first);
        return found == health.end() || found->second != 0;
    });
    std::set<size_t> touched;
    if (s.weapons) touched = weapons::contacts(game, contacts);
    // Existing coats need their tick without any new contact, to dry, drip and go when their
    // weapon is no longer drawn.
    const bool armed = !touched.empty() || !weapons.coatings.empty();
    const bool flowing = std::any_of(gushes.begin(), gushes.end(),
                                     [](const auto& entry) { return gush::part(entry.second).has_value(); });
    Matrices transforms;
    if (armed || !wounds.empty() || flowing) {
        std::set<interpolation::Part> wanted;
        for (const wounds::Wound& wound : wounds) wanted.insert(wound.part);
        for (const auto& [actor, gush] : gushes)
            if (const auto p = gush::part(gush)) wanted.insert(*p);
        if (armed) {
            for (const auto& [p, coating] : weapons.coatings) wanted.insert(p);
            for (const size_t id : touched) {
                const morvek_core::actor::Actor* actor = game.roster.get(id);
                if (!actor) continue;
                // Both weapons of a touched actor are asked for before they have a coat, because
                // `Weapons::tick` skips a new coat whose part has no transform.
                for (size_t k = 0; k < 2; ++k)
                    if (const auto& w = actor->weapons[k]) wanted.insert(part::Actor{actor->id, w->model, w->number, false});
            }
        }
        transforms = MORVEK_TRY(body::transforms(game, &models, frame, true, wanted));
    }
    // Runs before `advance_drops`, so drops shed by weapons are already in the list when it moves
    // on.
    if (armed) weapons.tick(game, &models, transforms, touched, drops, s);
    std::set<size_t> present;
    for (const size_t slot : game.roster.live)
        if (const morvek_core::actor::Actor* actor = game.roster.get(slot); actor && health.contains(actor->root_model))
            present.insert(actor->id);
    // A mark goes when one of its patches lies on a part of an actor that has left the roster.
    // Patches without a part, or on another sort of part, do not count against it.
    marks.retain_attached([&](const Mark& m) {
        return std::none_of(m.patches.begin(), m.patches.end(), [&](const Patch& p) {
            const auto* k = p.part ? std::get_if<part::Actor>(&*p.part) : nullptr;
            return k && !present.contains(k->owner);
        });
    });
    emit_wounds(update, s, transforms);
    emit_gushes(s, transforms);
    if (severed_on(s)) {
        const std::vector<severed::Source> sources = severed::sources(game);
        std::set<interpolation::Part> wanted;
        for (const severed::Source& source : sources)
            for (const interpolation::Part& p : source.parts()) wanted.insert(p);
        const Matrices placed = MORVEK_TRY(body::transforms(game, &models, frame, true, wanted));
        emit_severed_sources(sources, placed, s);
    }
    const Receivers& landing = *MORVEK_TRY(receivers());
    advance_drops(update, sprites, landing);
    if (!runoff.empty()) advance_runoff(sprites, landing, limit);
    start_pools(game, frame);
    if (!pools.empty()) update_pools(game, frame, landing, f, limit);
    while (!billboards.empty() && billboards.size() + marks.count > limit) billboards.pop_front();
    // Billboards give way first: with a limit of 32, 40 marks and 5 billboards, all 5 go and then
    // 8 marks. Trimming here also applies a lowered limit when nothing was inserted.
    marks.trim(limit);
    // The update's receivers, contacts and transforms go with this scope.
    return {};
}

}  // namespace morvek_pc::visuals::blood
