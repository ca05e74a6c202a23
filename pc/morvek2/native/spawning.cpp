/*
 * Resolves a chosen actor and puts it into the session's World, either as a new actor or in the
 * place of an existing one. `prepare_actor` turns a `Source` into a behaviour kind, a shown model
 * kind, a program word and a voice; `spawn_actor` and `replace_actor` pass these to the World,
 * then set the voice and restart the interpolation history. The two kinds are equal for a native
 * choice and differ for a library body. Preparation writes to the session's `assets` before the
 * World changes, so an installed body stays there if a later step fails, and the next request
 * finds it by name.
 */
#include "pc/morvek2/native/spawning.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "assets/morvek2/audio.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/registry.h"
#include "core/morvek2/world/assets.h"
#include "core/motion/pose.h"
#include "pc/morvek2/convert.h"
#include "pc/morvek2/native/interpolation.h"
#include "pc/morvek2/native/session.h"
#include "pc/visuals/appearance/library/import.h"
#include "pc/visuals/appearance/library.h"

namespace morvek_pc::morvek2::native {

namespace m2a = morvek_assets::morvek2;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace spawning {

Result<Source> Source::selected(std::string_view text) {
    if (text.empty()) return fail("Choose an actor first");
    // A bare "native:" enters this branch too and fails on its empty digits instead of being
    // looked up as a body key.
    if (text.size() > kNativePrefix.size() - 1 && text.starts_with(kNativePrefix)) {
        const std::string_view digits = text.substr(kNativePrefix.size());
        int16_t kind = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), kind);
        // The whole rest must be one int16_t: "native:19" gives 19, while "native:19x" stops early
        // and "native:40000" is out of range. "native:-2" parses here and is refused by
        // `prepare_actor`.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
            return fail("Unknown native actor");
        return Source{kind};
    }
    return Source{std::string(text)};
}

// Bits 4 to 7 pick the group and all others are ignored: kind 116 is 0x74, group 0x70, so it gets
// 0x0005; kind 19 is 0x13 and gets 0x1513.
uint16_t default_program(int16_t kind) {
    switch (kind & 0xF0) {
        case 0x10:
        case 0x60:
            return 0x1513;
        case 0x70:
        case 0x80:
        case 0x90:
            return 0x0005;
        default:
            return 0x2123;
    }
}

namespace body {

// The kind is part of the name because the installed record copies that kind's definition; one
// body under two kinds needs two entries.
std::string model_name(std::string_view key, int16_t kind) {
    std::string name(kPlacedPrefix);
    name += key;
    name += ':';
    name += std::to_string(kind);
    return name;
}

// A body with its own native data, and the crow, are answered before the donor lookup, so neither
// needs a behaviour donor. For the rest the donor's character type decides, while error texts
// carry the label of the body that was asked for.
Result<int16_t> kind(const Library& library, const Body& body) {
    if (body.native) return body.native->actor;
    if (body.model_path == kCrowModel) return kCrowKind;
    const Body& donor = *MORVEK_TRY(visuals::appearance::library::import::actor_behavior(library, body));
    if (!donor.character) return fail("This body has no source actor definition");
    const uint16_t type = uint16_t(donor.character->kind);
    // Types listed here never reach the general table below; for example type 4 borrows kind 19.
    switch (type) {
        case 4:
            return int16_t(19);
        case 5:
            return int16_t(18);
        case 6:
            return int16_t(16);
        case 166:
        case 167:
            return fail(body.label + " is a scripted scenery model; it has no native M2 actor controller");
        case 168:
            return fail("ARROW is a projectile model; it has no native M2 actor controller");
        default:
            break;
    }
    if (const std::optional<int16_t> native =
            morvek_core::morvek2::world::assets::Assets::dravel_actor_kind(type))
        return *native;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", unsigned(type));
    return fail(body.label + " has no native M2 actor counterpart (" + hex + ")");
}

// Every check that can return an error comes before the first write, so a failed install leaves
// `assets` as it was.
Result<int16_t> install(morvek_core::morvek2::world::assets::Assets& assets, const Body& body, int16_t kind) {
    const std::string name = model_name(body.key, kind);
    m2a::registry::Registry& registry = assets.resources.registry;
    // Makes a repeated install return the kind handed out the first time, with no second rig or
    // registry entry.
    for (const m2a::registry::Actor& actor : registry.actors)
        if (actor.model == name) return actor.kind;
    const m2a::registry::Actor* found = registry.actor(kind);
    if (!found) return fail("Missing native actor definition");
    // A copy, since `found` points into the registry and the push_back below may move its
    // elements. Only the kind and model name change; the rest of the record stays that of the
    // borrowed kind.
    m2a::registry::Actor installed = *found;
    m2a::characters::Rig rig;
    std::vector<std::string> sources;
    if (body.native) {
        rig.parts = body.native->parts;
        rig.vram = *body.native->vram;
        // A second-game body's model identities: its model path and the part.
        for (size_t part = 0; part < rig.parts.size(); ++part)
            sources.push_back(body.model_path + "/" + std::to_string(part));
    } else {
        // `installed.model` still names the borrowed kind's model here; its parts are what the
        // body is converted against.
        const auto native = assets.rigs.find(installed.model);
        if (native == assets.rigs.end()) return fail("Missing Morvek 2 actor model");
        rig.parts = MORVEK_TRY(convert::placement_parts(body, (*native->second).parts));
        sources = convert::native_sources(body, rig.parts.size());
    }
    // Only success matters and the pose is dropped: parts that cannot form one are rejected before
    // anything is stored.
    MORVEK_TRY(morvek_core::motion::Pose::create(rig.parts));
    int16_t lowest = 0;
    for (const m2a::registry::Actor& actor : registry.actors) lowest = std::min(lowest, actor.kind);
    if (lowest == INT16_MIN) return fail("Too many imported actor models");
    // With no negative kind yet the first body gets -2; if the lowest is -5 the next gets -6.
    // INT16_MIN is refused above because one less would not fit.
    const int16_t fresh = lowest < 0 ? int16_t(lowest - 1) : kFirstInstalledKind;
    assets.model_sources[name] = std::move(sources);
    assets.rigs.insert_or_assign(name, std::move(rig));
    installed.kind = fresh;
    installed.model = name;
    registry.actors.push_back(std::move(installed));
    return fresh;
}

}  // namespace body

}  // namespace spawning

Result<spawning::Prepared> Session::prepare_actor(const DiscInput& source, const spawning::Source& choice,
                                                  const spawning::Library* library) {
    spawning::Prepared out;
    const spawning::Body* body = nullptr;
    if (const int16_t* native = std::get_if<int16_t>(&choice.choice)) {
        out.kind = *native;
    } else {
        // Only body keys need the library; a native kind works while it is still absent.
        if (!library) return fail("Wait for the cross-game model gallery to load");
        body = library->get(std::get<std::string>(choice.choice));
        if (!body) return fail("This actor model is unavailable");
        out.kind = MORVEK_TRY(spawning::body::kind(*library, *body));
    }
    // Negative kinds belong to installed bodies, so a choice like "native:-2" must not pass as a
    // behaviour kind.
    if (out.kind < 0) return fail("Choose a native M2 actor definition");
    // Must precede `install`, which looks up this kind's registry entry and possibly its rig in
    // the same assets.
    MORVEK_TRY(assets.load_actor(source, out.kind));
    if (body) {
        out.model_kind = MORVEK_TRY(spawning::body::install(assets, *body, out.kind));
        std::shared_ptr<const VoiceSet> voice = body->voice;
        // A body with no behaviour body of its own simply has no voice.
        if (!voice)
            if (const auto donor = visuals::appearance::library::import::actor_behavior(*library, *body); donor.ok())
                voice = (*donor)->voice;
        // The conditional yields the inner optional, so a missing voice is stored as present but
        // empty, which mutes the actor. It does not leave `out.voice` absent.
        out.voice = voice ? std::optional(voice) : std::nullopt;
    } else {
        out.model_kind = out.kind;
        // A kind already in the cast leaves `out.voice` absent; only a kind outside it has its
        // voice fetched from the disc, and finding none again means present but empty.
        if (std::find(assets.cast.begin(), assets.cast.end(), out.kind) == assets.cast.end()) {
            const int16_t kinds[] = {out.kind};
            const m2a::audio::Voices voices =
                MORVEK_TRY(m2a::audio::voices_for(source, assets.resources.registry, std::span(kinds)));
            const auto found = voices.find(out.kind);
            out.voice = found != voices.end() && found->second ? std::optional(found->second) : std::nullopt;
        }
    }
    const std::vector<m2a::layout::Layout> layouts = MORVEK_TRY(m2a::layout::Layout::available(source));
    std::optional<uint16_t> program;
    for (const m2a::layout::Layout& layout : layouts) {
        // The first placement of the behaviour kind with a word above 2 wins, in layout order.
        // This break leaves only the inner loop, hence the second test after it.
        for (const m2a::layout::Actor& placed : layout.actors)
            if (placed.kind == out.kind && placed.program > 2) {
                program = placed.program;
                break;
            }
        if (program) break;
    }
    // A placed word 0x2128 becomes 0x2123; the defaults end in 3 or 5 and pass unchanged.
    out.program = spawning::program_word(program.value_or(spawning::default_program(out.kind)));
    return out;
}

Result<size_t> Session::spawn_actor(const DiscInput& source, const spawning::Request& request,
                                    const spawning::Library* library) {
    // Tested before preparation, so a refused spawn loads and installs nothing.
    if (director && director->director.active()) return fail("Wait for the cinematic before placing actors");
    const spawning::Prepared prepared = MORVEK_TRY(prepare_actor(source, request.source, library));
    // The World builds an actor's body, behaviour and controller from its
    // kind and its statistics and clips from its definition: an installed
    // body goes in as the definition, which copies the kind's record.
    const size_t index = MORVEK_TRY(world.place_actor({.position = request.destination,
                                                       .definition = prepared.model_kind,
                                                       .kind = prepared.kind,
                                                       .program = prepared.program,
                                                       .facing = request.facing,
                                                       .snap = request.snap},
                                                      assets));
    actor_voice(index, prepared.voice);
    // The history is restarted from a snapshot that includes the new actor, so display blending
    // does not start from one without it.
    if (interpolation) interpolation->reset_to(MORVEK_TRY(native::interpolation::gameplay(world, assets)));
    return index;
}

Status Session::replace_actor(const DiscInput& source, size_t index, std::string_view text,
                              const spawning::Library* library) {
    // The World starts its mission on its first update.
    if (world.tick != 0 || index == world.player_id)
        return fail("Actor replacement is only available before a mission starts");
    const spawning::Source choice = MORVEK_TRY(spawning::Source::selected(text));
    const spawning::Prepared prepared = MORVEK_TRY(prepare_actor(source, choice, library));
    MORVEK_TRY(world.replace_actor(index, prepared.kind, prepared.model_kind, assets));
    // 4 to 6.
    if (director) director->director.refresh_actor_health(index, world.agents[index].actor.max_health);
    actor_voice(index, prepared.voice);
    if (interpolation) interpolation->reset_to(MORVEK_TRY(native::interpolation::gameplay(world, assets)));
    return {};
}

}  // namespace morvek_pc::morvek2::native
