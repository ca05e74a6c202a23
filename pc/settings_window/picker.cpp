/*
 * Builds, animates and paints small body previews, and lays them out as a searchable grid of
 * cards. State::show runs once per GUI frame: it settles the tab and search text, filters the
 * choices to a list of indexes, submits the cards in view as buttons and queues their preview
 * rectangles. After the grid it takes each queued card's Preview from the map in Picker, or
 * creates it, and paints them all into one shared canvas. Preview::create does the costly work
 * once, while paint only poses, sorts and projects triangles. Previews of cards no longer in view
 * are dropped at the end of the frame.
 */
#include "pc/settings_window/picker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "assets/unicode_case.h"
#include "assets/utf8.h"
#include "core/motion/sampling.h"
#include "pc/frontend/gpu.h"
#include "pc/frontend/raster.h"
#include "pc/settings/graphics.h"
#include "pc/settings/menu.h"
#include "pc/settings_window/overlay.h"
#include "pc/settings/settings.h"
#include "pc/visuals/appearance/library.h"
#include "pc/settings_window/picker/preview.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/models/identity.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::appearance::picker {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_core::math::Matrix;
using render_mesh::Vertex;

using Triangle = std::array<Vertex, 3>;

// Larger first by the IEEE total order: NaNs of either sign sort past the
// infinities instead of breaking the order.
int32_t total_order(float f) {
    // Non-negative floats already compare correctly as integers. Negative ones run backwards, so
    // all bits but the sign are flipped: −1.0 (0xBF800000) becomes 0xC07FFFFF and −2.0
    // (0xC0000000) becomes 0xBFFFFFFF, which is the smaller integer as it should be.
    const int32_t bits = std::bit_cast<int32_t>(f);
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}

// Sums the view-space z of the three corners. The sum is not divided by 3 and the centre is not
// subtracted, since neither would change the order of two triangles; only comparisons between
// these values mean anything.
float depth(const Triangle& t) {
    float sum = 0;
    for (const Vertex& v : t)
        sum += v.position[0] * kView[0][2] + v.position[1] * kView[1][2] + v.position[2] * kView[2][2];
    return sum;
}

const pixels::SharedImage& white() {
    // One opaque white texel, made on first use and shared by all previews, so an untextured
    // triangle can take the same textured path and show its light values alone.
    static const pixels::SharedImage image =
        std::make_shared<const pixels::Image>(pixels::Image{1, 1, {255, 255, 255, 255}});
    return image;
}

}  // namespace

// Works on the absolute time, so no state is carried between calls. With duration 29 the period is
// 30: time 1.5 gives 45 frames and frame 15, and time −0.5 gives −15, whose remainder −15 is
// lifted to 15.
int16_t preview_frame(double time, int16_t duration) {
    if (duration < 0) return 0;
    const double frames = time * 30.0;
    int64_t whole = 0;
    if (std::isnan(frames)) {
        // Converting a NaN or out-of-range double to an integer is undefined behaviour, so these
        // cases are settled before the cast. The bound is 2 to the power 63, the first value too
        // large for int64_t.
        whole = 0;
    } else if (frames >= 9.2233720368547758e18) {
        whole = std::numeric_limits<int64_t>::max();
    } else if (frames <= -9.2233720368547758e18) {
        whole = std::numeric_limits<int64_t>::min();
    } else {
        whole = int64_t(frames);
    }
    // Widened before adding 1, so a duration of 32767 does not overflow. The frame ends up between
    // 0 and duration, which makes the final cast to int16_t lossless.
    const int64_t period = int64_t(duration) + 1;
    int64_t frame = whole % period;
    // The C++ remainder takes the sign of the dividend, so a negative time needs one period added
    // to land inside the clip.
    if (frame < 0) frame += period;
    return int16_t(frame);
}

Result<Preview> Preview::create(const std::string& key, const morvek_core::game::Game& game,
                                const pack::Pack& folder, const library::Library* library,
                                const std::optional<std::string>& original) {
    std::string model = key;
    if (key.empty()) {
        if (original) {
            model = *original;
        } else {
            const auto* player = game.roster.get(game.player);
            if (!player) return fail("Model unavailable");
            model = "disc:" + std::to_string(player->drawn_mesh_kind);
        }
    }
    // Null when the model comes from the running player, so both the build and the idle clip
    // lookup below then bypass the library.
    const library::Library* asked = !key.empty() || original ? library : nullptr;
    const pack::Pack no_artwork;
    // Built with default graphics settings and an empty artwork pack, so the user's own graphics
    // choices do not reach the card.
    auto built = MORVEK_TRY(Appearance::build(game.assets, model, no_artwork, folder, settings::Graphics{}, asked));
    if (!built) return fail("Model unavailable");
    built->meshes.detach_textures();
    // Has to come before the Preview is constructed, because the next line moves the contents of
    // built away.
    auto motion = MORVEK_TRY(morvek_core::motion::Motion::create(built->parts));
    Preview preview(std::move(*built), std::move(motion), game.math);
    const library::Body* body = asked ? asked->get(model) : nullptr;
    if (body) {
        // The idle index is checked against the body's own motion list before use. A library body
        // without a usable idle clip stays still; it does not fall back to the player's clip, as
        // that branch runs only when no library body was found.
        if (body->idle && *body->idle < body->motions->size()) preview.clips_.push_back((*body->motions)[*body->idle]);
    } else if (const auto* player = game.roster.get(game.player)) {
        if (const auto character = player->character(game.assets); character.ok()) {
            const auto& registrations = (*character)->motions;
            // For other models the player's registration for action 0 names a clip by id, which is
            // then looked up among the game's clips. A miss at either step, or a character that
            // fails to load, leaves the preview without animation rather than failing it.
            const auto idle = std::find_if(registrations.begin(), registrations.end(),
                                           [](const auto& r) { return r.action == 0; });
            if (idle != registrations.end()) {
                const auto& clips = game.assets.clips();
                const auto clip = std::find_if(clips.begin(), clips.end(),
                                               [&](const auto& c) { return c.id == idle->clip; });
                if (clip != clips.end()) preview.clips_.push_back(*clip);
            }
        }
    }
    // A clip of duration −1 or less has no frame to sample (the disc or
    // a folder may carry one): the body keeps the pose as made.
    if (!preview.clips_.empty() && preview.clips_.front().duration < 0) preview.clips_.clear();
    if (!preview.clips_.empty()) {
        MORVEK_TRY(preview.motion_.select_clip(0, preview.clips_));
        // Frame 0 is sampled before the bounds are measured, so centre and radius belong to the
        // start of the clip and not to the pose as made.
        preview.motion_.count = 0;
        (void)MORVEK_TRY(preview.motion_.play_sampled(preview.clips_, game.math.tables().motion_basis, true,
                                                      morvek_core::motion::sample_scalar));
    }
    const auto matrices = preview.matrices();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The inverted infinite box lets the first vertex set both ends. A NaN coordinate changes
    // neither, because std::min and std::max keep their first argument when the comparison is
    // false.
    std::array<float, 3> low{inf, inf, inf}, high{-inf, -inf, -inf};
    preview.triangles(matrices, [&](const Triangle& t) {
        for (const Vertex& v : t)
            for (size_t a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], v.position[a]);
                high[a] = std::max(high[a], v.position[a]);
            }
    });
    // With no triangle visited the lower bounds are still infinite, which is how a body without
    // geometry is recognised.
    if (!std::isfinite(low[0]) || !std::isfinite(low[1]) || !std::isfinite(low[2]))
        return fail("No visible geometry");
    float squared = 0;
    for (size_t a = 0; a < 3; ++a) {
        preview.centre_[a] = (low[a] + high[a]) / 2;
        squared += (high[a] - low[a]) * (high[a] - low[a]);
    }
    const float diagonal = std::sqrt(squared);
    // The radius is 0.62 of the box diagonal and at least 0.62, so paint never divides by zero for
    // a flat or single-point body. A box of 3 by 4 by 12 has diagonal 13 and radius 8.06. It is
    // measured once, so the picture does not change size while the clip plays.
    preview.radius_ = diagonal > 1.0f ? 0.62f * diagonal : 0.62f;
    for (const auto& material : preview.appearance_.meshes.materials) {
        std::string identity;
        if (material.image) {
            const auto& image = *material.image;
            identity = catalog::image_id({uint16_t(image.width), uint16_t(image.height)}, image.pixels);
        }
        // An entry is added even when the material has no image, since paint finds a texture by
        // position: material number n uses entry n − 1. Skipping one would shift all that follow.
        preview.textures_.emplace_back(std::move(identity), material.image);
    }
    return preview;
}

// Poses the body at the origin. Meshes that hold a pose of their own are given the same matrices,
// so call this before triangles and pass its result on, as create and paint both do.
std::vector<Matrix> Preview::matrices() const {
    auto out = motion_.pose.matrices(*math_, Matrix::identity());
    if (appearance_.meshes.pose) appearance_.meshes.pose->set(out);
    return out;
}

// Defined here and not in the header, so it can be instantiated only from this source file.
template <typename Visit>
void Preview::triangles(std::span<const Matrix> matrices, Visit&& visit) const {
    // A part without a matrix, or a matrix without a part, is left out instead of being read past
    // the end.
    const size_t n = std::min(matrices.size(), appearance_.parts.size());
    for (size_t i = 0; i < n; ++i)
        appearance_.meshes.visit(models::identity(appearance_.parts[i].geometry), matrices[i], false, 0, nullptr,
                                 [&](const Vertex& a, const Vertex& b, const Vertex& c) { visit(Triangle{a, b, c}); });
}

void Preview::paint(const std::array<float, 4>& rect, frontend::draw::Frame& canvas, double time) {
    // A failed sampling keeps the last pose.
    if (!clips_.empty()) {
        // The count is set from the time on every call, not advanced, so dropped or late GUI
        // frames do not slow the clip and cards created at different moments stay in step.
        motion_.count = preview_frame(time, clips_.front().duration);
        motion_.loops = 0;
        (void)motion_.play_sampled(clips_, math_->tables().motion_basis, true, morvek_core::motion::sample_scalar);
    }
    const auto posed = matrices();
    const float width = rect[2] - rect[0], height = rect[3] - rect[1];
    // Fits by the shorter side. For a radius of 0.62 diagonals the box diagonal covers 0.48 /
    // 0.62, about 77%, of that side, which leaves a margin for limbs that move beyond the first
    // pose. A 98 by 114 rectangle with radius 8.06 gives a scale of about 5.84.
    const float scale = std::min(width, height) * 0.48f / radius_;
    const std::array<float, 2> middle{(rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2};
    std::vector<std::pair<float, Triangle>> sorted;
    triangles(posed, [&](const Triangle& t) { sorted.emplace_back(depth(t), t); });
    // Larger depths come first and are painted over by later ones, which replaces a depth buffer.
    // The sort is stable, so triangles of equal depth keep mesh order and do not swap from frame
    // to frame. Comparing NaN with a plain > would break the ordering that the sort requires.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return total_order(a.first) > total_order(b.first); });
    for (const auto& [key, t] : sorted) {
        const uint32_t material = t[0].material;
        // Material numbers start at 1. Number 0, a number beyond the list and a material without
        // an image all fall back to the white texel.
        const bool plain = material == 0 || material > textures_.size() || !textures_[material - 1].second;
        std::array<frontend::raster::Vertex, 3> corners{};
        for (size_t k = 0; k < 3; ++k) {
            const Vertex& v = t[k];
            const float d[3] = {v.position[0] - centre_[0], v.position[1] - centre_[1], v.position[2] - centre_[2]};
            // An orthographic projection: the centred position times the first two columns of
            // kView, with no perspective divide. The y axis is not flipped, so model +y runs down
            // the canvas.
            corners[k].position = {middle[0] + scale * (d[0] * kView[0][0] + d[1] * kView[1][0] + d[2] * kView[2][0]),
                                   middle[1] + scale * (d[0] * kView[0][1] + d[1] * kView[1][1] + d[2] * kView[2][1])};
            corners[k].uv = {v.uv[0] + 0.5f, v.uv[1] + 0.5f};
            const float lit = kLight[0] * v.normal[0] + kLight[1] * v.normal[1] + kLight[2] * v.normal[2];
            // For a unit normal the shade runs from 0.7 facing away from the light to 1.0 facing
            // it. A colour channel of 1 therefore yields 89.6 to 128.
            const float shade = std::max(0.0f, lit) * 0.3f + 0.7f;
            for (size_t c = 0; c < 3; ++c) corners[k].light[c] = v.color[c] * 128.0f * shade;
        }
        // Made once: a card's every untextured triangle names it each frame.
        static const std::string white_key(kWhiteTexture);
        if (plain)
            canvas.textured(white_key, white(), corners, frontend::raster::Blend::Opaque);
        else
            canvas.textured(textures_[material - 1].first, textures_[material - 1].second, corners,
                            frontend::raster::Blend::Opaque);
    }
}

}  // namespace morvek_pc::visuals::appearance::picker

namespace morvek_pc::visuals::appearance::picker {

namespace {

// Splits the lowered text at white space of any byte length. Leading, trailing and repeated spaces
// add no empty words: "  Red  Fox " gives "red" and "fox", and a blank search gives an empty list,
// which filter treats as a match for everything.
std::vector<std::string> words(std::string_view search) {
    namespace utf8 = morvek_assets::utf8;
    const std::string text = lowered(search);
    std::vector<std::string> out;
    size_t at = 0, start = 0;
    while (at < text.size()) {
        if (const size_t space = utf8::white_space_at(text, at); space > 0) {
            if (at > start) out.emplace_back(text.substr(start, at - start));
            at += space;
            start = at;
        } else {
            ++at;
        }
    }
    // The last word has no space after it to trigger the push inside the loop.
    if (at > start) out.emplace_back(text.substr(start, at - start));
    return out;
}

ImU32 colour(uint8_t r, uint8_t g, uint8_t b) { return IM_COL32(r, g, b, 255); }

// The width is a minimum pitch, not the drawn width: 112 less the spacing of 6 leaves 106 for the
// card, and show stretches the cards to fill the row.
constexpr float kCardWidth = 112;  // with the spacing that follows it
constexpr float kCardHeight = 152;
constexpr float kSpacing = 6;

// A card's preview rectangle, queued for drawing after the grid.
struct Queued {
    std::string key;
    ImVec2 min, max;
};

}  // namespace

// The result indexes kSources and the four-entry table in show, so a new source needs both
// extended. The order of the tests does not matter, as the colon keeps "morvek2:" from matching a
// "morvek2-jp:" key.
uint8_t source_class(std::string_view key) {
    if (key.size() >= 8 && key.starts_with("morvek2:")) return 1;
    if (key.size() >= 11 && key.starts_with("morvek2-jp:")) return 2;
    if (key.size() >= 5 && key.starts_with("pack:")) return 3;
    return 0;
}

std::string lowered(std::string_view text) {
    std::string out;
    // Only a first guess at the size: lowering can change the number of UTF-8 bytes, as with
    // U+212A, three bytes long, which becomes the one-byte "k".
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto decoded = morvek_assets::utf8::decode(text, at);
        if (decoded.length == 0) {  // malformed bytes pass as they are
            // Copies one byte and steps past it, so the loop advances on malformed input too.
            out.push_back(text[at++]);
            continue;
        }
        morvek_assets::utf8::append(out, morvek_assets::unicode::simple_lower(decoded.code));
        at += decoded.length;
    }
    return out;
}

// Returns indexes into choices, not copies, so they hold only while that list is unchanged.
std::vector<size_t> filter(const std::vector<settings::menu::Entry>& choices, uint8_t source, std::string_view search) {
    const std::vector<std::string> wanted = words(search);
    std::vector<size_t> out;
    for (size_t i = 0; i < choices.size(); ++i) {
        const settings::menu::Entry& choice = choices[i];
        if (source_class(choice.key) != source) continue;
        // Without words every card of the tab passes, with nothing folded.
        if (wanted.empty()) {
            out.push_back(i);
            continue;
        }
        const std::string label = lowered(choice.label);
        const std::string key = lowered(choice.key);
        // Each word is tested by itself as a substring, so different words may match in different
        // places: "red pack" finds the label "Red Fox" with the key "pack:fox", one word in each.
        const bool all = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& word) {
            return label.find(word) != std::string::npos || key.find(word) != std::string::npos;
        });
        if (all) out.push_back(i);
    }
    return out;
}

size_t columns(float width) {
    // The last card of a row has no spacing after it, so one spacing is added before dividing. A
    // width of 442 gives 448 / 112 = 4 columns, and show then makes each card (442 − 18) / 4 = 106
    // wide.
    const float fit = std::floor((width + kSpacing) / kCardWidth);
    // Written as a negated comparison so that NaN ends up here as well. The cap below keeps an
    // infinite or huge width from reaching the integer cast.
    if (!(fit >= 1)) return 1;
    return fit >= 4096 ? 4096 : size_t(fit);
}

std::string_view caption(std::string_view key, std::string_view label) {
    if (key.empty()) return "Original";
    // Without the separator find returns npos and the whole label is kept. The result is a view
    // into the label, so the label must outlive it.
    return label.substr(0, label.find(" \u00b7 "));
}

// Changes the current ImGui context and restores it on the last line, so an early return added in
// between would leave the caller in the wrong context.
void State::show(ImGuiContext& context, settings::menu::Menu& menu, const settings::Settings& settings,
                 std::vector<settings::overlay::Edit>& edits) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    Picker& p = picker;
    // The card with the empty key was built from the earlier original, and its map key does not
    // change with it, so it has to be dropped by hand.
    if (original != p.seen_original) {
        p.previews.erase(std::string());
        p.seen_original = original;
    }
    // The tab follows the chosen model only when that setting changes; otherwise a click on
    // another tab would be undone on the next frame.
    if (!p.seen_model || *p.seen_model != settings.player_model) {
        p.source = source_class(settings.player_model);
        p.seen_model = settings.player_model;
    }
    // Taken after the tab has followed the model, so the scroll reset further down answers only to
    // a tab click or a search edit made in this frame.
    const uint8_t source_before = p.source;
    const std::string search_before = p.search;
    if (!notice.empty()) ImGui::TextWrapped("%.*s", int(notice.size()), notice.data());
    const std::vector<settings::menu::Entry>& choices = menu.bodies;
    // The main tab is offered even when empty, and the custom folder tab as soon as a directory is
    // set. The other two appear only when some choice belongs to them.
    std::array<bool, 4> offered{true, false, false, !settings.model_directory.empty()};
    for (const settings::menu::Entry& choice : choices) offered[source_class(choice.key)] = true;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    bool first = true;
    for (uint8_t n = 0; n < 4; ++n) {
        if (!offered[n]) continue;
        const std::string label(kSources[n]);
        const ImVec2 size = ImGui::CalcTextSize(label.c_str());
        // Wraps the tabs by hand: a tab stays on the line only if its text still ends within the
        // right edge. The first is exempt, because the last item then is the notice or something
        // drawn by the caller.
        if (!first && ImGui::GetItemRectMax().x + style.ItemSpacing.x + size.x <= right) ImGui::SameLine();
        first = false;
        if (ImGui::Selectable((label + "##picker-source").c_str(), p.source == n, 0, size)) p.source = n;
    }
    // Handled before the text field and the filter, so a click on it already shows in this frame's
    // list.
    if (ImGui::SmallButton("Clear##picker-search")) p.search.clear();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##picker-search", std::string(kSearchHint).c_str(), &p.search);
    // Runs after the tabs and the search field, so the cards match what was just clicked or typed.
    const std::vector<size_t> passing = filter(choices, p.source, p.search);
    const std::string_view mode = settings.model_moveset ? kActorMoves : kAppearanceOnly;
    ImGui::Text("%zu models \u00b7 %.*s", passing.size(), int(mode.size()), mode.data());
    // The setting may name a body by a key other than the body's own. The library's key replaces
    // it, so the comparison with the card keys highlights the right card.
    std::string current = settings.player_model;
    if (library)
        if (const library::Body* body = library->get(current)) current = body->key;
    const float width = ImGui::GetContentRegionAvail().x;
    const size_t across = columns(width);
    // Rounds up: 9 models in 4 columns need (9 + 3) / 4 = 3 rows.
    const size_t rows = (passing.size() + across - 1) / across;
    const float screen = ImGui::GetIO().DisplaySize.y;
    const float limit = menu.picker_open ? screen - 208 : screen - ImGui::GetCursorScreenPos().y - 100;
    // NaN is replaced first because std::clamp would pass it through. On a screen 720 high the
    // dedicated view gets 512, cut to 420, while the embedded list with the cursor at 400 gets
    // 220.
    const float height = std::clamp(std::isnan(limit) ? 120.0f : limit, 120.0f, 420.0f);
    // Must equal what a row really takes up, the Dummy of kCardHeight plus the style's item
    // spacing, or the clipper would place rows wrongly while scrolling.
    const float row_height = kCardHeight + style.ItemSpacing.y;
    std::vector<Queued> queued;
    std::set<std::string> visible;
    ImDrawList* list = nullptr;
    ImVec2 clip_min, clip_max;
    if (ImGui::BeginChild("##picker-grid", ImVec2(0, height), false)) {
        // Acts on the current window, so it has to stand inside the child.
        if (p.source != source_before || p.search != search_before) ImGui::SetScrollY(0);
        list = ImGui::GetWindowDrawList();
        clip_min = list->GetClipRectMin();
        clip_max = list->GetClipRectMax();
        ImGuiListClipper clipper;
        clipper.Begin(int(std::min<size_t>(rows, size_t(std::numeric_limits<int>::max()))), row_height);
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                const ImVec2 origin = ImGui::GetCursorScreenPos();
                const float row_width = ImGui::GetContentRegionAvail().x;
                // Uses the width inside the child, which a scroll bar may have reduced after the
                // columns were counted, so a card can come out slightly narrower than 106.
                const float card = (row_width - kSpacing * float(across - 1)) / float(across);
                for (size_t c = 0; c < across; ++c) {
                    const size_t at = size_t(row) * across + c;
                    if (at >= passing.size()) break;
                    const settings::menu::Entry& choice = choices[passing[at]];
                    const ImVec2 min(origin.x + float(c) * (card + kSpacing), origin.y);
                    const ImVec2 max(min.x + card, min.y + kCardHeight);
                    ImGui::SetCursorScreenPos(min);
                    // The index into choices serves as the id, so the shared "##card" label stays
                    // unique and a card keeps its id when the filter changes its place.
                    ImGui::PushID(int(passing[at]));
                    // ImGui asserts on a button of zero size, hence the minimum width of 1.
                    const bool clicked = ImGui::InvisibleButton("##card", ImVec2(std::max(card, 1.0f), kCardHeight));
                    const bool hovered = ImGui::IsItemHovered();
                    ImGui::PopID();
                    // Only queues the edit. The highlight moves once the settings passed to a
                    // later call hold the new key.
                    if (clicked)
                        edits.push_back(settings::overlay::Edit{settings::overlay::Edit::Preference{
                            settings::edit::Preference{settings::edit::Preference::PlayerModel{choice.key}}}});
                    if (hovered) {
                        ImGui::SetTooltip("%s\n%s\n%s", choice.label.c_str(), choice.key.c_str(),
                                          std::string(kApplyHint).c_str());
                        menu.hovered = settings::menu::Item(settings::menu::Item::Kind::PlayerBody);
                    }
                    // Only cards past this test are queued and have their previews kept, so a card
                    // in a submitted row but outside the clip area costs no build.
                    if (!ImGui::IsRectVisible(min, max)) continue;
                    visible.insert(choice.key);
                    const bool selected = choice.key == current;
                    const ImVec2 inner_min(min.x + 1, min.y + 1), inner_max(max.x - 1, max.y - 1);
                    list->AddRectFilled(inner_min, inner_max, selected ? colour(61, 77, 94) : colour(31, 37, 44), 4);
                    if (selected || hovered) list->AddRect(inner_min, inner_max, colour(234, 198, 133), 4, 0, 1);
                    const std::string text(caption(choice.key, choice.label));
                    const float wrap = std::max(card - 8, 1.0f);
                    const ImVec2 size =
                        ImGui::GetFont()->CalcTextSizeA(12, FLT_MAX, wrap, text.c_str(), text.c_str() + text.size());
                    list->AddText(ImGui::GetFont(), 12, ImVec2(min.x + (card - size.x) / 2, max.y - 32),
                                  colour(255, 255, 255), text.c_str(), text.c_str() + text.size(), wrap);
                    // Leaves the lowest 34 units free for the caption, which starts 32 above the
                    // card's bottom. A card 106 wide gives a preview area of 98 by 114.
                    queued.push_back(Queued{choice.key, ImVec2(min.x + 4, min.y + 4), ImVec2(max.x - 4, max.y - 34)});
                }
                // The row's own extent moves the cursor one row height down.
                ImGui::SetCursorScreenPos(origin);
                ImGui::Dummy(ImVec2(std::max(row_width, 1.0f), kCardHeight));
            }
        }
        clipper.End();
        // One canvas over the list's visible area for every card.
        const std::array<float, 2> corner{std::floor(clip_min.x), std::floor(clip_min.y)};
        const std::array<uint32_t, 2> extent{uint32_t(std::max(0.0f, std::ceil(clip_max.x - corner[0]))),
                                             uint32_t(std::max(0.0f, std::ceil(clip_max.y - corner[1])))};
        frontend::draw::Frame canvas = frontend::draw::Frame::create(extent, nullptr);
        const double time = ImGui::GetTime();
        for (const Queued& card : queued) {
            auto found = p.previews.find(card.key);
            // Failed builds are stored too, so a broken body shows its message without being
            // rebuilt every frame. It is tried again after it has left the view or the map has
            // been cleared.
            if (found == p.previews.end())
                found = p.previews.emplace(card.key, Preview::create(card.key, game, folder, library, original)).first;
            if (found->second.ok()) {
                found->second->paint({card.min.x - corner[0], card.min.y - corner[1], card.max.x - corner[0],
                                      card.max.y - corner[1]},
                                     canvas, time);
                continue;
            }
            const std::string& message = found->second.error();
            const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(11, FLT_MAX, card.max.x - card.min.x,
                                                                message.c_str(), message.c_str() + message.size());
            list->AddText(ImGui::GetFont(), 11,
                          ImVec2((card.min.x + card.max.x - size.x) / 2, (card.min.y + card.max.y - size.y) / 2),
                          colour(255, 128, 128), message.c_str(), message.c_str() + message.size(),
                          card.max.x - card.min.x);
        }
        // The window draws every frame while it is shown, so the previews
        // move without a timed repaint of their own.
        if (!canvas.batches.empty()) {
            p.painted = std::make_shared<frontend::gpu::Placed>(frontend::gpu::Placed{
                {corner[0], corner[1], corner[0] + float(extent[0]), corner[1] + float(extent[1])},
                frontend::gpu::Paint{1, std::make_shared<const frontend::draw::Frame>(std::move(canvas))}});
            // Added after every card's background and caption in the same draw list, so the bodies
            // are drawn on top of them.
            frontend::gpu::add(*list, *p.painted);
        }
    }
    // ImGui wants EndChild after every BeginChild, even one that returned false.
    ImGui::EndChild();
    // Keeps memory bounded by the cards in view; scrolling back to a card builds its preview anew.
    // If the child was not drawn, the visible set is empty and all previews go.
    std::erase_if(p.previews, [&](const auto& entry) { return !visible.contains(entry.first); });
    if (passing.empty()) ImGui::TextUnformatted(kNoMatch.data(), kNoMatch.data() + kNoMatch.size());
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::visuals::appearance::picker
