#include "pc/window/video_export.h"

#include "pc/window/application.h"

namespace morvek_pc::window {

Status VideoExport::open(platform::ActiveEventLoop& loop) {
    // The window's size no longer matters: the view draws at the video's
    // and the renderer's targets follow.
    MORVEK_TRY(app_.view->resize(video::kWidth, video::kHeight));
    file.emplace(MORVEK_TRY(
        video::Export::create(app_.view->renderer, *app_.showcase.player, video::kWidth, video::kHeight, app_.view->config.format)));
    // Every frame is rendered as soon as the last one is written.
    loop.set_control_flow(platform::ControlFlow::Poll);
    return {};
}

Status VideoExport::mirror_sound(morvek_assets::Result<std::vector<morvek_core::audio::SourcedSound>> sounds,
                                        const morvek_audio::ambience::Levels& ambience,
                                        const std::optional<morvek_audio::thunder::ThunderCue>& thunder) {
    video::sound::Sound& sound = *file->sound;
    // The mixer's voice slots are taken in rotation, as on the live output.
    const std::vector<morvek_core::audio::SourcedSound> played = MORVEK_TRY(std::move(sounds));
    for (const morvek_core::audio::SourcedSound& s : played) {
        if (s.voice)
            sound.mixer.play_from(s.voice->bank, s.sound.number, s.sound.volume, s.sound.pan);
        else
            sound.mixer.play(s.sound.number, s.sound.volume, s.sound.pan);
    }
    for (const std::optional<int16_t>& event : app_.play.campaign.game.stream_requests) {
        std::optional<audio::Track> track;
        if (event && sound.catalog) track = sound.catalog->event(*event);
        MORVEK_TRY(sound.music(app_.assets.disc, std::move(track)));
    }
    sound.mixer.ambience(ambience);
    sound.mixer.thunder_cue(thunder);
    return {};
}

void VideoExport::frame(platform::ActiveEventLoop& loop) {
    // A cancelled or failed export draws nothing more while the loop ends.
    if (loop.exiting() || !app_.view || !app_.showcase.player) return;
    const Application::Instant started = app_.clock();
    // The frame time and the frame-rate counter.
    const double delta = app_.frame_seconds(started);
    app_.count_frame_rate(delta);
    // Every frame after the first shows the run one clip tick later,
    // however long the host took.
    if (file->frames != 0) {
        app_.showcase.player->clock = demo::kTick;
        app_.showcase.run_frames(app_.showcase_session);
    }
    if (app_.pause_diagnostic) {
        app_.end_loop(loop, *app_.pause_diagnostic);
        return;
    }
    performance::CpuFrame measured;
    measured.interval = float(delta * 1000.0);
    const Application::Instant view_started = app_.clock();
    measured.simulation_audio = performance::milliseconds(view_started - started);
    // A clip's first frame builds its GUI twice, so the panels it lays
    // out on the first pass are in place on the picture.
    (void)app_.debug.update(app_.play.campaign.game);
    app_.update_view();
    const Application::Instant gui_started = app_.clock();
    measured.geometry_uploads = performance::milliseconds(gui_started - view_started);
    app_.update_overlay();
    if (app_.showcase.player->ticks == 0) app_.update_overlay();
    const Application::Instant render_started = app_.clock();
    measured.overlay = performance::milliseconds(render_started - gui_started);
    if (const Status rendered = app_.view->render(file->view, app_.play.campaign.game, app_.play.campaign.screen, app_.debug);
        !rendered.ok()) {
        app_.end_loop(loop, rendered.error());
        return;
    }
    const Application::Instant write_started = app_.clock();
    measured.submit = performance::milliseconds(write_started - render_started);
    // The read-back waits for the GPU; the encoder's pipe paces it.
    if (const Status written = file->write(app_.view->renderer, *app_.showcase.player); !written.ok()) {
        app_.end_loop(loop, written.error());
        return;
    }
    ++app_.fps_frames;
    measured.present_wait = performance::milliseconds(app_.clock() - write_started);
    const renderer::timing::Timer* timer = app_.view->renderer.timer ? &*app_.view->renderer.timer : nullptr;
    app_.performance.record(measured, performance::gpu_sample(timer));
    if (file->frames < file->total) return;
    video::Export finishing = std::move(*file);
    file.reset();
    if (const Status finished = std::move(finishing).finish(); !finished.ok()) {
        app_.end_loop(loop, finished.error());
        return;
    }
    loop.exit();
}

}  // namespace morvek_pc::window
