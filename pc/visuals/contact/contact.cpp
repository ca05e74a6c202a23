#include "pc/visuals/contact/contact.h"

#include "assets/checkpoint.h"

namespace morvek_pc::visuals::contact {

namespace {

int64_t tick_or_none(const std::optional<uint64_t>& tick) { return tick ? int64_t(*tick) : -1; }

}  // namespace

morvek_assets::Status Contact::capture(morvek_assets::checkpoint::Capture& capture) const {
    // No retained vertex list yet to share between frames.
    return capture.value(*this);
}

void Contact::clear() {
    ripples.clear();
    log.add("clear");
}

void Contact::advance(const surfaces::Surfaces&, const settings::Graphics&, const Point&) {
    log.add("advance", tick_or_none(last_tick));
}

void Contact::spark(const Point& position, const Point&, uint16_t density, const Point& colour) {
    log.add("spark", position[0], position[1], position[2], density, colour[0], colour[1], colour[2]);
}

void Contact::splash(const Point& position, float size) {
    log.add("splash", position[0], position[1], position[2], size);
}

void Contact::scatter(std::span<const steps::Actor> actors, const surfaces::Surfaces&, const settings::Graphics&,
                      const weather::Sample&, const Point&) {
    log.add("scatter", tick_or_none(last_tick), actors.size());
}

}  // namespace morvek_pc::visuals::contact
