/*
 * Draws whichever kind of campaign content is current: 3-D scenes go to the GPU target, while 2-D
 * pictures, movies, texts and labels are painted through ImGui. A ContentDrawing holds one variant
 * alternative, made by create to suit the content, and replace swaps it when the content changes.
 * update refreshes the held drawing from the content, draw fills the target and paint supplies the
 * GUI part over it. update and draw refuse content of another kind. The gameplay and cutscene
 * accessors return null for other alternatives, which is how several methods pass over pictures
 * without a 3-D scene.
 */
#include "pc/morvek2/native/presentation.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <imgui.h>

#include "pc/audio/output.h"
#include "pc/capture/readback.h"
#include "pc/debug/overlay.h"
#include "pc/fonts/capture.h"
#include "pc/fonts/paint.h"
#include "pc/morvek2/native/campaign/playback.h"
#include "pc/morvek2/native/preferences.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "pc/settings/settings.h"

namespace morvek_pc::morvek2::native::presentation {

namespace {

namespace content = campaign::content;
using morvek_assets::fail;

// Joins several lambdas into one visitor for std::visit. The using line puts their call operators
// into one overload set, where a lambda naming the exact type beats a generic one.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The variant index that serves each content kind, in the kinds' order.
inline constexpr std::array<size_t, kContentCount> kVariantOfKind = {0, 7, 1, 2, 3, 4, 6, 7, 5, 8, 9, 9};
// The table above repeats 7 and 9 because kinds may share a drawing, as both movie kinds do in
// create. Its numbers must follow the order of alternatives in ContentDrawing's variant, since
// matches compares them with drawing.index().
inline constexpr size_t kBlankIndex = 9;

// Kind 1 gives index 7 and kind 8 gives 5; a value beyond the table falls back to the blank index
// instead of reading out of bounds.
size_t variant_for(Content kind) {
    const size_t index = size_t(kind);
    return index < kVariantOfKind.size() ? kVariantOfKind[index] : kBlankIndex;
}

Status mismatch() { return fail(std::string(kMismatchedScene)); }

// What the tools show the 3-D scene through: the free camera when active,
// else the inspection camera slot as it stands.
std::optional<debug::camera::Camera> override_camera(const tools::Tools& tools) {
    if (tools.debug.free_camera) return tools.debug.free_camera;
    return tools.debug.orbit_camera;
}

std::optional<uint8_t> language_byte(const settings::Settings& settings) {
    if (!settings.subtitle_language) return std::nullopt;
    return uint8_t(*settings.subtitle_language);
}

ImVec2 vec(float x, float y) { return ImVec2(x, y); }

// The cutscene's own frame-feedback key, in force only while it is drawn.
renderer::FeedbackRequest feedback_key(const render::story::Drawing& drawing) {
    return renderer::FeedbackRequest{drawing.clock, drawing.event, drawing.story_flag};
}

// The feedback request is a field of the shared renderer, so the cutscene's key is set just for
// this draw. The old one is put back before the status is returned, which covers a failed draw as
// well; otherwise later drawing would run under the cutscene's key.
Status draw_cutscene(render::story::Drawing& drawing, const gpu::TextureView& target, renderer::Renderer& renderer) {
    const renderer::FeedbackRequest previous = renderer.feedback_request;
    renderer.feedback_request = feedback_key(drawing);
    const Status drawn = drawing.draw(target, renderer);
    renderer.feedback_request = previous;
    return drawn;
}

// One clearing pass: the 2-D picture is painted over it by the GUI.
void clear_target(const gpu::TextureView& target, renderer::Renderer& renderer) {
    // The pass holds no draw calls: its load operation alone clears the target to opaque black.
    // Without it the bars around a fitted canvas would show whatever the target held before.
    auto encoder = renderer.device.create_command_encoder("JP campaign screen");
    encoder.begin_render_pass({"JP campaign screen",
                               {{target, std::nullopt, gpu::LoadOp::Clear, gpu::Color{0.0, 0.0, 0.0, 1.0}}},
                               std::nullopt});
    renderer.queue.submit(encoder.finish());
}

// The 3-D scene and its texts (no debug labels) into an offscreen texture
// of the renderer's output, reduced to the grey backdrop.
Result<results::Backdrop> scene_backdrop(const std::function<Status(const gpu::TextureView&)>& draw,
                                         const std::vector<fonts::Text>& texts, renderer::Renderer& renderer) {
    // With no output area there is nothing to draw and no valid texture to make, so the caller
    // gets an empty backdrop and success.
    if (renderer.size.width == 0 || renderer.size.height == 0) return results::Backdrop{};
    gpu::TextureDescriptor descriptor;
    descriptor.label = "JP results backdrop";
    descriptor.size = {renderer.size.width, renderer.size.height, 1};
    descriptor.format = renderer.surface_format;
    descriptor.usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc;
    const gpu::Texture texture = renderer.device.create_texture(descriptor);
    MORVEK_TRY(draw(texture.create_view()));
    MORVEK_TRY(fonts::capture(renderer, texture, texts));
    const capture::Readback readback = capture::Readback::create(renderer, texture);
    results::Backdrop backdrop;
    const uint32_t width = renderer.size.width;
    const uint32_t height = renderer.size.height;
    // The conversion runs inside the callback, while the mapped bytes are at hand. The row value
    // is passed on because rows read back from a GPU can be padded beyond width times 4 bytes.
    MORVEK_TRY(readback.read(renderer, texture, [&](std::span<const uint8_t> mapped, uint32_t row) -> Status {
        backdrop = std::make_shared<const morvek_assets::frontend::Image>(
            results::grayscale(width, height, mapped, row));
        return {};
    }));
    return backdrop;
}

// Four bytes per pixel: a 4 by 2 frame needs exactly 32. The separate emptiness test is needed
// because a frame of size zero with no bytes would pass the equality.
bool valid_frame(const MovieFrame& frame) {
    return uint64_t(frame.width) * frame.height * 4 == frame.pixels.size() && !frame.pixels.empty();
}

}  // namespace

SharedMovieFrame movie_frame(const campaign::Content& content) {
    if (const auto* movie = std::get_if<campaign::content::Movie>(&content.value)) return movie->movie.frame;
    if (const auto* movie = std::get_if<campaign::content::TitleMovie>(&content.value)) return movie->movie.frame;
    return nullptr;
}

// Finds the largest rectangle of the canvas's proportions that fits the screen, as left, top,
// right, bottom, and centres it. A screen three canvases wide and two tall gives across 3 and down
// 2, so the scale is 2 and half a canvas width stays free on either side.
std::array<float, 4> canvas_rect(std::array<float, 4> screen, bool title) {
    const float width = screen[2] - screen[0];
    const float height = screen[3] - screen[1];
    const float across = width / float(kCanvasWidth);
    float down = height / float(kCanvasHeight);
    float centre_y = (screen[1] + screen[3]) / 2;
    if (title) {
        // The title keeps a strip free at the bottom: the usable height shrinks by kTitleStrip and
        // the centre rises by half of it. The negated comparison also catches NaN. When no more
        // than one unit of height is left, the scale is set as if exactly one were, instead of
        // reaching zero or below.
        const float used = height - kTitleStrip;
        down = !(used > 1.0f) ? 1.0f / float(kCanvasHeight) : used / float(kCanvasHeight);
        centre_y -= kTitleStrip / 2;
    }
    // std::min returns its first argument when the comparison fails, as it does with NaN, so a NaN
    // across is tested for explicitly; a NaN down already loses to across.
    const float scale = std::isnan(across) ? down : std::min(across, down);
    const float centre_x = (screen[0] + screen[2]) / 2;
    const float half_width = float(kCanvasWidth) / 2 * scale;
    const float half_height = float(kCanvasHeight) / 2 * scale;
    return {centre_x - half_width, centre_y - half_height, centre_x + half_width, centre_y + half_height};
}

// Returns true when a new picture was queued. A frame with the same number as the last accepted
// one is skipped, which spares an upload when the screen refreshes faster than the movie.
bool variant::Movie::show(const SharedMovieFrame& current, renderer::overlay::Gallery& gallery) {
    if (!current || (frame && frame->number == current->number)) return false;
    // A picture whose bytes do not fill its size cannot become an image:
    // the last one stays on screen.
    if (!valid_frame(*current) || gallery.changes == nullptr) return false;
    // The image goes under one fixed key, so a new picture takes the place of the last. The frame
    // is recorded after the checks have passed, so a refused picture is not remembered as shown.
    gallery.changes->set.emplace_back(
        kMovieTexture, renderer::overlay::Image{current->width, current->height, current->pixels,
                                                renderer::overlay::Image::Filter::Linear});
    texture = kMovieTexture;
    frame = current;
    return true;
}

// Both 3-D drawings are held through unique_ptr, so they keep their address when the
// ContentDrawing or its variant is moved; blend hands out a pointer into them.
ContentDrawing::ContentDrawing(render::Drawing gameplay)
    : drawing(variant::Gameplay{std::make_unique<render::Drawing>(std::move(gameplay))}) {}
ContentDrawing::ContentDrawing(render::story::Drawing cutscene)
    : drawing(variant::Cutscene{std::make_unique<render::story::Drawing>(std::move(cutscene))}) {}

Result<ContentDrawing> ContentDrawing::create(campaign::Content& content, const settings::Graphics& graphics,
                                              renderer::Renderer& renderer) {
    return std::visit(
        [&](auto& c) -> Result<ContentDrawing> {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, content::Title>) {
                return ContentDrawing(variant::Title{MORVEK_TRY(title::Drawing::create(c.screen, graphics))});
            } else if constexpr (std::is_same_v<C, content::TitleMovie> || std::is_same_v<C, content::Movie>) {
                return ContentDrawing(variant::Movie{});
            } else if constexpr (std::is_same_v<C, content::MissionSelection>) {
                return ContentDrawing(variant::Selection{MORVEK_TRY(selection::Drawing::create(c.screen, graphics))});
            } else if constexpr (std::is_same_v<C, content::Prologue>) {
                return ContentDrawing(variant::Prologue{MORVEK_TRY(film::Drawing::prologue(c.prologue, graphics))});
            } else if constexpr (std::is_same_v<C, content::Equipment>) {
                return ContentDrawing(variant::Equipment{MORVEK_TRY(equipment::Drawing::create(c.screen, graphics))});
            } else if constexpr (std::is_same_v<C, content::Gameplay>) {
                return ContentDrawing(MORVEK_TRY(render::Drawing::create(c.session, renderer, graphics)));
            } else if constexpr (std::is_same_v<C, content::Introduction>) {
                return ContentDrawing(
                    variant::Introduction{MORVEK_TRY(film::Drawing::introduction(c.introduction, graphics))});
            } else if constexpr (std::is_same_v<C, content::Story>) {
                return ContentDrawing(MORVEK_TRY(render::story::Drawing::create(c.host, graphics, renderer)));
            } else if constexpr (std::is_same_v<C, content::Results>) {
                return ContentDrawing(
                    variant::Results{MORVEK_TRY(results::Drawing::create(c.screen, nullptr, graphics))});
            } else {
                return ContentDrawing(variant::Blank{});
            }
        },
        content.value);
}

bool ContentDrawing::matches(const campaign::Content& content) const {
    return drawing.index() == variant_for(content.kind());
}

Status ContentDrawing::update(campaign::Content& content, renderer::Renderer& renderer,
                              const tools::Tools& tools, const settings::Settings& settings) {
    // Guards the std::get calls below, which would throw if the content held another type than the
    // drawing was made for.
    if (!matches(content)) return mismatch();
    auto& value = content.value;
    // The generic lambda at the end takes the alternatives without one of their own, Movie and
    // Blank, which have nothing to refresh here: a movie fetches its picture in paint. A newly
    // added alternative would also fall into it without a compile error.
    return std::visit(
        Overloaded{
            [&](variant::Title& d) -> Status {
                d.drawing.update(std::get<content::Title>(value).screen);
                return {};
            },
            [&](variant::Selection& d) -> Status {
                return d.drawing.update(std::get<content::MissionSelection>(value).screen, settings.circle_confirm);
            },
            [&](variant::Prologue& d) -> Status {
                d.drawing.update_prologue(std::get<content::Prologue>(value).prologue, settings.sharp_text);
                return {};
            },
            [&](variant::Introduction& d) -> Status {
                d.drawing.update_introduction(std::get<content::Introduction>(value).introduction,
                                              settings.sharp_text);
                return {};
            },
            [&](variant::Equipment& d) -> Status {
                d.drawing.update(std::get<content::Equipment>(value).screen, settings.sharp_text,
                                 settings.circle_confirm);
                return {};
            },
            [&](variant::Results& d) -> Status {
                d.drawing.update(std::get<content::Results>(value).screen, settings.sharp_text,
                                 settings.circle_confirm);
                return {};
            },
            [&](variant::Gameplay& d) -> Status {
                render::Drawing& g = *d.drawing;
                g.debug_camera = override_camera(tools);
                g.show_hud = settings.show_hud;
                g.sharp_text = settings.sharp_text;
                g.subtitle_language = language_byte(settings).value_or(255);
                return g.update(std::get<content::Gameplay>(value).session, renderer, nullptr);
            },
            [&](variant::Cutscene& d) -> Status {
                d.drawing->free_camera = override_camera(tools);
                return d.drawing->update(std::get<content::Story>(value).host, renderer, nullptr);
            },
            [&](auto&) -> Status { return {}; },
        },
        drawing);
}

Status ContentDrawing::tick(const campaign::Content& content, const settings::Graphics& graphics) {
    // Content and drawing must be of the same 3-D kind for a step to happen. Otherwise nothing
    // advances and success is returned, unlike update and draw, which fail on a mismatch.
    if (auto* gameplay = std::get_if<content::Gameplay>(&content.value))
        if (render::Drawing* d = this->gameplay()) return d->tick(gameplay->session, graphics);
    if (auto* story = std::get_if<content::Story>(&content.value))
        if (render::story::Drawing* d = cutscene()) return d->tick(story->host, graphics);
    return {};
}

Status ContentDrawing::draw(const gpu::TextureView& target, const campaign::Content& content,
                            renderer::Renderer& renderer) {
    if (!matches(content)) return mismatch();
    if (render::Drawing* d = gameplay()) return d->draw(target, renderer);
    if (render::story::Drawing* d = cutscene()) return draw_cutscene(*d, target, renderer);
    clear_target(target, renderer);
    return {};
}

void ContentDrawing::paint(const campaign::Content& content, ImGuiContext& context) {
    // ImGui calls act on a global current context, so the caller's is remembered here and put back
    // at the end.
    ImGuiContext* before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    const std::array<float, 4> screen = {viewport.Pos.x, viewport.Pos.y, viewport.Pos.x + viewport.Size.x,
                                         viewport.Pos.y + viewport.Size.y};
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    // Places a frame fitted to the screen and returns its rectangle. Used as an argument, it runs
    // before fonts::paint does, so the frame enters the draw list first and the texts land on top
    // of it.
    auto canvas = [&](const SharedFrame& frame, bool title) {
        const std::array<float, 4> rect = canvas_rect(screen, title);
        // Made for the first canvas and then reused with its contents overwritten; replace drops
        // it along with the old drawing.
        if (!placed) placed = std::make_shared<frontend::gpu::Placed>();
        *placed = frontend::gpu::Placed{rect, frontend::gpu::Paint{0, frame}};
        frontend::gpu::add(list, *placed);
        return fonts::Rect{rect[0], rect[1], rect[2], rect[3]};
    };
    std::visit(Overloaded{
                   [&](variant::Title& d) { canvas(d.drawing.frame, true); },
                   [&](variant::Selection& d) { fonts::paint(context, canvas(d.drawing.frame, false), d.drawing.texts); },
                   [&](variant::Equipment& d) { fonts::paint(context, canvas(d.drawing.frame, false), d.drawing.texts); },
                   [&](variant::Results& d) { fonts::paint(context, canvas(d.drawing.frame, false), d.drawing.texts); },
                   [&](variant::Prologue& d) { canvas(d.drawing.frame, false); },
                   [&](variant::Introduction& d) { canvas(d.drawing.frame, false); },
                   [&](variant::Gameplay& d) {
                       fonts::paint(context, fonts::Rect{screen[0], screen[1], screen[2], screen[3]}, d.drawing->texts);
                       debug::overlay::paint_labels(context, d.drawing->labels);
                   },
                   [&](variant::Cutscene& d) {
                       fonts::paint(context, fonts::Rect{screen[0], screen[1], screen[2], screen[3]}, d.drawing->texts);
                       debug::overlay::paint_labels(context, d.drawing->labels);
                   },
                   [&](variant::Movie& d) {
                       const Content kind = content.kind();
                       if (kind != Content::TitleMovie && kind != Content::Movie) return;
                       auto* gallery = static_cast<renderer::overlay::Gallery*>(ImGui::GetIO().UserData);
                       // A picture that is missing, repeated or malformed changes nothing here,
                       // and the texture kept from earlier is painted again. Nothing is painted
                       // while the painter returns no texture for the key.
                       if (gallery != nullptr) d.show(movie_frame(content), *gallery);
                       if (!d.texture || gallery == nullptr || gallery->painter == nullptr) return;
                       if (void* id = gallery->painter->texture(*d.texture)) {
                           const std::array<float, 4> rect = canvas_rect(screen, false);
                           list.AddImage(id, vec(rect[0], rect[1]), vec(rect[2], rect[3]), vec(0, 0), vec(1, 1),
                                         IM_COL32_WHITE);
                       }
                   },
                   [&](variant::Blank&) {},
               },
               drawing);
    ImGui::SetCurrentContext(before);
}

// Takes the grey picture from the drawing now held, so it must run before that drawing is
// replaced. 3-D scenes are drawn again offscreen, a movie uses its last accepted frame, a results
// screen hands on its own backdrop, and other drawings give an empty one.
Result<results::Backdrop> ContentDrawing::results_backdrop(renderer::Renderer& renderer) {
    if (render::Drawing* d = gameplay())
        return scene_backdrop([&](const gpu::TextureView& view) { return d->draw(view, renderer); }, d->texts,
                              renderer);
    if (render::story::Drawing* d = cutscene())
        return scene_backdrop([&](const gpu::TextureView& view) { return draw_cutscene(*d, view, renderer); },
                              d->texts, renderer);
    if (auto* movie = std::get_if<variant::Movie>(&drawing)) {
        if (!movie->frame) return results::Backdrop{};
        const MovieFrame& f = *movie->frame;
        return std::make_shared<const morvek_assets::frontend::Image>(
            results::grayscale(f.width, f.height, f.pixels, size_t(f.width) * 4));
    }
    if (auto* shown = std::get_if<variant::Results>(&drawing)) return shown->drawing.backdrop;
    return results::Backdrop{};
}

Status ContentDrawing::replace(campaign::Content& content, const morvek_assets::texture::Vram& vram,
                               const settings::Graphics& graphics, renderer::Renderer& renderer, bool keep) {
    results::Backdrop backdrop;
    // The content is already the new one while the drawing is still the old. The backdrop is taken
    // before the video memory is reset, because drawing the old scene may still need what is
    // loaded there.
    if (content.kind() == Content::Results) backdrop = MORVEK_TRY(results_backdrop(renderer));
    if (!keep) MORVEK_TRY(renderer.reset_vram(vram));
    // The new drawing is finished in a local first, so an error while creating it leaves the old
    // one held.
    ContentDrawing fresh;
    if (auto* shown = std::get_if<content::Results>(&content.value)) {
        fresh = ContentDrawing(
            variant::Results{MORVEK_TRY(results::Drawing::create(shown->screen, std::move(backdrop), graphics))});
    } else {
        fresh = MORVEK_TRY(create(content, graphics, renderer));
    }
    // With keep, state passes between two drawings of the same 3-D kind. A change from gameplay to
    // cutscene, or the reverse, carries nothing over here even when keep is set.
    if (keep) {
        if (render::Drawing* now = fresh.gameplay()) {
            // Takes the old scene's environment, clock and springs; the
            // blood rebuilds its models for the new set.
            if (render::Drawing* old = gameplay()) now->preserve_environment(*old);
        } else if (render::story::Drawing* now = fresh.cutscene()) {
            if (render::story::Drawing* old = cutscene()) {
                now->scene.preserve_environment(std::move(old->scene));
                now->motion = std::move(old->motion);
                old->motion = {};
            }
        }
    }
    drawing = std::move(fresh.drawing);
    placed.reset();
    return {};
}

std::optional<render::state::State> ContentDrawing::capture_state() const {
    if (const render::Drawing* d = gameplay()) return d->capture_state();
    if (const render::story::Drawing* d = cutscene()) return d->capture_state();
    return std::nullopt;
}

Status ContentDrawing::restore_state(render::state::State state, const campaign::Content& content,
                                     renderer::Renderer& renderer) {
    const Content kind = content.kind();
    // The presence of wounds tells the two kinds of state apart: a story state has none, a
    // gameplay state carries them. Content of other kinds is refused, so the std::get calls below
    // find the type they name.
    const bool fits =
        (kind == Content::Story && !state.wounds) || (kind == Content::Gameplay && state.wounds.has_value());
    if (!fits) return fail(std::string(kAnotherScene));
    // Checked before a drawing is reached, so a state with invalid motion is rejected with the
    // scene unchanged.
    MORVEK_TRY(state.motion.validate());
    if (kind == Content::Gameplay) {
        render::Drawing* d = gameplay();
        if (d == nullptr) return fail(std::string(kMismatchedRestore));
        return d->restore_state(std::move(state), std::get<content::Gameplay>(content.value).session, renderer);
    }
    render::story::Drawing* d = cutscene();
    if (d == nullptr) return fail(std::string(kMismatchedRestore));
    MORVEK_TRY(d->restore_state(std::move(state), std::get<content::Story>(content.value).host, renderer));
    // Comes after a successful restore, so that feedback built up before the jump does not carry
    // into the restored scene.
    renderer.clear_feedback();
    return {};
}

size_t ContentDrawing::light_count(const settings::Lighting& lighting) const {
    // Capped, so 300 counted lights are reported as 256; drawings without a 3-D scene give 0.
    if (const render::Drawing* d = gameplay()) return std::min<size_t>(d->light_count(lighting), 256);
    if (const render::story::Drawing* d = cutscene()) return std::min<size_t>(d->scene.lighting.count(lighting), 256);
    return 0;
}

// At most one of the two accessors is non-null, so at most one line acts, and on a 2-D picture the
// call does nothing. The two clearing methods below work the same way.
void ContentDrawing::seek_weather(uint16_t elapsed, const settings::Graphics& graphics) {
    if (render::Drawing* d = gameplay()) d->seek_weather(elapsed, graphics);
    if (render::story::Drawing* d = cutscene()) d->scene.seek_weather(elapsed, graphics);
}

void ContentDrawing::clear_weather(bool flag) {
    if (render::Drawing* d = gameplay()) d->clear_weather(flag);
    if (render::story::Drawing* d = cutscene()) d->scene.clear_weather(flag);
}

void ContentDrawing::clear_blood() {
    if (render::Drawing* d = gameplay()) d->clear_blood();
    if (render::story::Drawing* d = cutscene()) d->scene.clear_blood();
}

Status ContentDrawing::presentation_audio(const campaign::Content& content, const settings::Graphics& graphics,
                                          bool mute, audio::output::Output* output) {
    // Sounds are collected before the output is checked, so the scene is asked for them even while
    // muted or without an output, and a failed blood_audio returns before anything is sent.
    render::environment::Audio heard;
    if (render::Drawing* d = gameplay()) heard = d->weather_audio(graphics);
    if (render::story::Drawing* d = cutscene()) heard = d->scene.weather_audio(graphics);
    std::vector<Sourced> wounds;
    if (auto* playing = std::get_if<content::Gameplay>(&content.value))
        if (render::Drawing* d = gameplay()) wounds = MORVEK_TRY(d->blood_audio(playing->session));
    if (output == nullptr) return {};
    // Muting still sends both messages, with default ambience levels and no thunder, so the output
    // does not simply keep the levels it was last given. Wound sounds are left out altogether.
    output->send(audio::output::SetAmbience{mute ? morvek_audio::ambience::Levels{} : heard.ambience});
    output->send(audio::output::StartThunder{mute ? std::nullopt : heard.thunder, std::nullopt});
    if (mute) return {};
    for (const Sourced& s : wounds)
        output->send(
            audio::output::PlayAt{s.bank, s.sound.voice, s.sound.sound, s.sound.left, s.sound.right, s.sound.note});
    return {};
}

render::Drawing* ContentDrawing::gameplay() {
    auto* held = std::get_if<variant::Gameplay>(&drawing);
    return held != nullptr ? held->drawing.get() : nullptr;
}
render::story::Drawing* ContentDrawing::cutscene() {
    auto* held = std::get_if<variant::Cutscene>(&drawing);
    return held != nullptr ? held->drawing.get() : nullptr;
}
const render::Drawing* ContentDrawing::gameplay() const { return const_cast<ContentDrawing*>(this)->gameplay(); }
const render::story::Drawing* ContentDrawing::cutscene() const {
    return const_cast<ContentDrawing*>(this)->cutscene();
}

// Points into the held scene drawing, or is null for a 2-D picture. The pointer dies with that
// drawing, so it must be fetched again after replace.
float* ContentDrawing::blend() {
    if (render::Drawing* d = gameplay()) return &d->blend;
    if (render::story::Drawing* d = cutscene()) return &d->blend;
    return nullptr;
}

}  // namespace morvek_pc::morvek2::native::presentation
