// The persistent form of one native 3-D cutscene: what a save state or a
// rewind frame holds to bring the scene back as it was at the end of a
// tick. Saving borrows the live story's playback and each model's texture
// memory; reading owns everything. Both forms list one set of fields and
// write the same bytes. The scene itself is loaded from the disc again, or
// kept when the saved scene is the live one.
//
//     const auto saved = story::state::snapshot(live);     // borrowed
//     const Bytes bytes = story::state::serialise(saved);
//     auto owned = codec::decode<story::state::State>(bytes);  // owned
//     if (owned.value().reusable(live).value()) owned.value().swap(live);
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "assets/bytes.h"
#include "assets/fields.h"
#include "assets/morvek2/campaign.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/morvek2/story/playback.h"
#include "pc/morvek2/native/contact.h"
#include "pc/morvek2/native/models.h"
#include "pc/visuals/interpolation/interpolation.h"

namespace morvek_assets::checkpoint {
class Capture;
}

namespace morvek_pc::morvek2::native::story {
struct Story;
}

namespace morvek_pc::morvek2::native::story::state {

using morvek_assets::Result;
using morvek_assets::Status;
using Playback = morvek_core::morvek2::story::playback::Playback;
using Vram = morvek_assets::texture::Vram;

// The kind and layout of the container; any other is refused, never
// converted.
inline constexpr std::string_view kIdentity = "native-morvek2-jp-story-2";

// A live model's texture memory, written as the memory itself. Only the
// owned form is read.
struct Texture {
    const Vram* vram = nullptr;

    void codec_write(morvek_assets::codec::Writer& w) const;
    Status codec_read(morvek_assets::codec::Reader& r);
};

// `P` is the playback (owned) or a reference to the live one (borrowed);
// `M` a texture memory (owned) or a `Texture` of the live model (borrowed).
template <class P, class M>
struct Basic {
    std::string identity{kIdentity};
    size_t sequence = 0;
    uint16_t event = 0;
    P playback;
    std::map<int16_t, M> textures{};  // by model number
    std::optional<visuals::interpolation::History> interpolation{};
    models::story::Override player_model{};
    contact::History contacts{};

    MORVEK_FIELDS(identity, sequence, event, playback, textures, interpolation, player_model, contacts)

    // In member order, each texture memory shared: the bytes of the
    // serialisation once every shared part is put back.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

using Borrowed = Basic<const Playback&, Texture>;
using Owned = Basic<Playback, Vram>;

// The owned form, read from a save state or a rewind frame
// (`codec::decode<State>`). Only `swap` and `restore` change anything.
struct State : Owned {
    // Against the loaded scene `story`, every rule in order; the first
    // failure is the result.
    Status validate(const Story& story) const;
    // Whether `live` can be kept and given this state's contents instead of
    // loading the scene again; false is no error.
    Result<bool> reusable(const Story& live) const;
    // Exchanges the saved contents with the live story's: each texture
    // memory, then the playback, the interpolation, the player override and
    // the contacts. Only after `reusable` said yes. Twice gives both back.
    void swap(Story& live);
    // The scene loaded again from `source` for the campaign table
    // `campaign`, with this state moved in.
    Result<Story> restore(const morvek_assets::morvek2::DiscInput& source,
                          const morvek_assets::morvek2::campaign::Campaign& campaign) &&;
};

// The borrowed form of a live story; it must not outlive the story.
Borrowed snapshot(const Story& story);

// The binary form of either.
morvek_assets::Bytes serialise(const Borrowed& state);
morvek_assets::Bytes serialise(const State& state);

}  // namespace morvek_pc::morvek2::native::story::state
