/*
 * Gives menu items their binary form, moves the settings window between pages and tells button
 * rows from value rows. Writing and reading an item mirror each other: the kind comes first and
 * decides whether a payload follows and in what form, so the two must change together. Both ways
 * of changing page set the new page and then run the same reset, which leaves no selection or
 * typed text from the old one.
 */
#include "pc/settings/menu.h"

#include "assets/codec.h"

namespace morvek_pc::settings::menu {

namespace codec = morvek_assets::codec;

// Ties the count to the last kind, 306 + 1 = 307. The reader relies on it to reject numbers that
// name no kind.
static_assert(static_cast<size_t>(Item::Kind::AtmosphericHaze) + 1 == Item::kKinds);
static_assert(static_cast<size_t>(Page::Morvek2) + 1 == kPageCount);

void Item::codec_write(codec::Writer& w) const {
    w.varint(static_cast<uint16_t>(kind_));
    if (kind_ == Kind::Rumble)
        w.byte(static_cast<uint8_t>(payload_));
    else if (carries_payload())
        w.varint(payload_);
}

morvek_assets::Status Item::codec_read(codec::Reader& r) {
    // Checked at full width before the cast to the 16-bit kind: 65536 would otherwise narrow to 0
    // and pass as the first kind.
    const uint64_t kind = MORVEK_TRY(r.varint(64));
    if (kind >= kKinds) return codec::unknown_variant(kind);
    // Filled in as a local and copied over at the end, so a failed read leaves this item
    // unchanged.
    Item read(static_cast<Kind>(kind));
    if (read.kind_ == Kind::Rumble) {
        const uint8_t action = MORVEK_TRY(r.byte());
        // action() casts the payload to the enum unchecked, so the bound is enforced here.
        if (action >= morvek_core::effects::kRumbleActions) return codec::bad_byte("rumble action", action);
        read.payload_ = action;
    } else if (read.carries_payload()) {
        read.payload_ = MORVEK_TRY(r.varint(64));
    }
    *this = read;
    return {};
}

void Menu::step_page(int32_t n) {
    // One step back from General gives -1, which wraps to 23, the last page.
    page = offset(page, n);
    reset_page_state();
}

void Menu::select_page(Page target) {
    page = target;
    reset_page_state();
}

// Nothing else changes: a page change never applies a half-typed value.
void Menu::reset_page_state() {
    selected = 0;
    hovered.reset();
    // Brings the first row, now selected, into view on the next frame.
    moved = true;
    notice.clear();
    editing.reset();
}

// Decided by kind alone. A kind not listed here counts as a value row, so a new button kind has to
// be added.
bool action_row(const Item& item) {
    switch (item.kind()) {
        case Item::Kind::JpMissionSelection:
        case Item::Kind::IntegrationDiagnostics:
        case Item::Kind::QuickLauncher:
        case Item::Kind::UseBandage:
        case Item::Kind::SaveState:
        case Item::Kind::LoadState:
        case Item::Kind::Rewind:
        case Item::Kind::RecenterBehindPlayer:
        case Item::Kind::Randomizer:
        case Item::Kind::GiveAllEquipment:
        case Item::Kind::ClearEquipment:
        case Item::Kind::ClearFootprints:
        case Item::Kind::ClearWeather:
        case Item::Kind::ClearBlood:
        case Item::Kind::ReloadModelFolder:
        case Item::Kind::RestoreDefaults:
        case Item::Kind::FocusPlayer:
        case Item::Kind::FocusSelectedActor:
        case Item::Kind::OverheadView:
        case Item::Kind::SaveCameraBookmark:
        case Item::Kind::RecallCameraBookmark:
        case Item::Kind::CopyPlayerPosition:
        case Item::Kind::CopyCameraPosition:
        case Item::Kind::TeleportPlayer:
        case Item::Kind::PickTeleportDestination:
        case Item::Kind::KillSelectedActor:
        case Item::Kind::PauseSimulation:
        case Item::Kind::AdvanceOneTick:
        case Item::Kind::Screenshot:
        case Item::Kind::ResetSimulationTweaks:
        case Item::Kind::InspectNearestLight:
        case Item::Kind::PlaceLightAtCamera:
        case Item::Kind::PlaceLightAbovePlayer:
        case Item::Kind::PreviewModelShadows:
        case Item::Kind::ReloadAssetPack:
            return true;
        default:
            return false;
    }
}

}  // namespace morvek_pc::settings::menu
