// The campaign contents' audio. Not built yet: the update's second-game
// sounds are not played here; only its music change is.
#include <variant>

#include "pc/audio/output.h"
#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign {

namespace output = ::morvek_pc::audio::output;

void Content::start_audio(output::Output& out) const {
    std::shared_ptr<const Clip> clip;
    if (const auto* movie = std::get_if<content::TitleMovie>(&value))
        clip = movie->movie.clip;
    else if (const auto* film = std::get_if<content::Movie>(&value))
        clip = film->movie.clip;
    else if (const auto* prologue = std::get_if<content::Prologue>(&value))
        clip = prologue->prologue.narration;
    else if (const auto* intro = std::get_if<content::Introduction>(&value))
        clip = intro->introduction.narration;
    else if (const auto* story = std::get_if<content::Story>(&value))
        clip = story->dialogue;
    out.send(output::SetMusic{std::move(clip), false});
}

void Update::play_audio(output::Output& out) const {
    if (music)
        out.send(output::SetMusic{music, false});
    else if (transition)
        out.send(output::SetMusic{});
}

}  // namespace morvek_pc::morvek2::native::campaign
