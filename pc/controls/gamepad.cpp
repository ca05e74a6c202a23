#include "pc/controls/gamepad.h"

#include <SDL2/SDL.h>

#include <utility>

namespace morvek_pc::controls::gamepad {

morvek_assets::Result<Library> Library::create() { return morvek_assets::Error{"not started"}; }

Library::Library(Library&& other) noexcept
    : started_(std::exchange(other.started_, false)), pads_(std::move(other.pads_)), order_(std::move(other.order_)) {
    other.pads_.clear();
    other.order_.clear();
}

Library& Library::operator=(Library&& other) noexcept {
    if (this != &other) {
        close_all();
        started_ = std::exchange(other.started_, false);
        pads_ = std::move(other.pads_);
        order_ = std::move(other.order_);
        other.pads_.clear();
        other.order_.clear();
    }
    return *this;
}

Library::~Library() { close_all(); }

void Library::close_all() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    order_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void Library::open(int) {}

std::optional<Event> Library::next() { return std::nullopt; }

std::array<float, 4> Library::axes(Id) const { return {}; }

bool Library::pressed(Id, bindings::Button) const { return false; }

std::string Library::name(Id) const { return {}; }

std::vector<Id> Library::connected() const { return order_; }

Details Library::details(Id) const { return {}; }

float stick_value(int16_t, bool) { return 0; }

float trigger_value(int16_t) { return 0; }

}  // namespace morvek_pc::controls::gamepad
