#include "pc/morvek2/native/transport.h"

#include "pc/controls/controls.h"
#include "pc/morvek2/native/preferences.h"

namespace morvek_pc::morvek2::native::transport {

bool in(uint32_t kinds, uint8_t kind) { return kind < 32 && ((kinds >> kind) & 1) != 0; }

uint64_t Options::pack() const {
    return uint64_t(pad) | uint64_t(multiplier) << 16 | uint64_t(percentage) << 32 | uint64_t(fast_forward) << 48 |
           uint64_t(paused) << 56;
}

Options Options::unpack(uint64_t word) {
    return Options{uint16_t(word), uint16_t(word >> 16), uint16_t(word >> 32), ((word >> 48) & 1) != 0,
                   ((word >> 56) & 1) != 0};
}

Pace pace(uint64_t options, uint8_t kind, bool cinematic) {
    const Options o = Options::unpack(options);
    if (in(kCinematicKinds, kind) || (kind == kGameplay && cinematic)) {
        const uint16_t m = o.fast_forward ? 0 : o.multiplier;
        return Pace{o.percentage, m, double(o.percentage) * double(m) / 100.0,
                    !o.paused && (m != 1 || o.percentage == 0)};
    }
    if (kind == kGameplay) return Pace{o.percentage, 1, double(o.percentage) / 100.0, !o.paused && o.percentage == 0};
    return Pace{};
}

std::optional<double> stream_seconds(uint8_t kind, int64_t position) {
    switch (kind) {
        case kMovie:
        case kFilm:
            return double(position) / 30.0;
        case kPrologue:
        case kIntroduction:
            return double(position) / 15.0;
        case kStory:
            return position < 0 ? 0.0 : double(position) / 30.0;
        default:
            return std::nullopt;
    }
}

::morvek_pc::controls::rumble::MotorState motors(const morvek_core::morvek2::feedback::Feedback& feedback) {
    ::morvek_pc::controls::rumble::MotorState out{feedback.motor_a, feedback.motor_b, std::nullopt};
    if (feedback.action && uint8_t(*feedback.action) < kRumbleActions) out.cause = feedback.action;
    return out;
}

void notice(preferences::Menu& menu, const std::string& text) { menu.notice(text); }

void feed(::morvek_pc::controls::Controls& controls, const std::optional<::morvek_pc::controls::rumble::MotorState>& motors, bool allowed,
          const settings::vibration::Vibration& vibration) {
    controls.native_feedback(motors, allowed, vibration);
}

}  // namespace morvek_pc::morvek2::native::transport
