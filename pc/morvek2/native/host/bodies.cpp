/*
 * Brings the player's body in the running content in line with the randomizer or the settings.
 * Control leaves by the first path that fits: randomizer, no library, gameplay session, story
 * host, and lastly false for other content. On the settings paths a model problem becomes a notice
 * and false.
 */
#include "pc/morvek2/native/host/controller.h"

#include <variant>

#include "pc/morvek2/native/models.h"

namespace morvek_pc::morvek2::native::host {

Result<bool> Controller::sync_bodies(Models& models) {
    campaign::Playback& playback = p_.playback;
    const settings::Settings& settings = p_.settings;
    if (playback.runtime.randomizer) return playback.randomizer_models(settings, models.bodies());
    using settings::menu::Page;
    const bool model_page =
        p_.menu.open() && (p_.menu.settings.page == Page::TeleportActor || p_.menu.settings.page == Page::PlayerModel);
    const bool current = playback.content.current_model(playback.run.hero, settings);
    // The load is tried once: a failure stays in load_error, so later calls skip it and return
    // false without repeating the notice.
    if ((model_page || !current) && !models.library() && !models.load_error) {
        if (const Status loaded = models.load(); !loaded.ok()) {
            models.load_error = loaded.error();
            p_.menu.notice(loaded.error());
        } else if (current) {
            // Loaded just for a model page, the pack gives way to the one the content already
            // carries, so the sync below compares against what is worn.
            if (std::optional<std::shared_ptr<const visuals::pack::Pack>> own = playback.content.embedded_bodies())
                models.bodies() = std::move(*own);
        }
    }
    const visuals::appearance::library::Library* library = models.library();
    if (!library) return false;
    if (auto* gameplay = std::get_if<campaign::content::Gameplay>(&playback.content.value)) {
        Result<morvek_core::game::Game*> donor = models.donor();
        if (!donor.ok()) {
            p_.menu.notice(donor.error());
            return false;
        }
        const Result<bool> synced =
            models::Override::sync_optional(gameplay->session, donor.value(), *library, models.bodies(), settings);
        if (!synced.ok()) {
            p_.menu.notice(synced.error());
            return false;
        }
        if (!synced.value()) return false;
        // Only a real body change gets here; a failing reset is returned as an error, not shown as
        // a notice.
        MORVEK_TRY(gameplay->session.reset_interpolation());
        return true;
    }
    if (auto* story = std::get_if<campaign::content::Story>(&playback.content.value)) {
        const Result<bool> synced =
            models::story::Override::sync(story->host, playback.run.hero, *library, models.bodies(), settings);
        if (synced.ok()) return synced.value();
        p_.menu.notice(synced.error());
    }
    return false;
}

}  // namespace morvek_pc::morvek2::native::host
