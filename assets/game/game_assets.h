// The opened main game: its disc, the bytes of its main executable (whose
// SHA-256 is checked when it is opened) and its data volume's directory.
// Every main-game loader reads through it, as an AssetReader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assets/afs.h"
#include "assets/asset_reader.h"
#include "assets/bytes.h"
#include "assets/disc.h"
#include "assets/game/build_profile.h"
#include "assets/game/stage.h"

namespace morvek_assets::game {

inline constexpr std::string_view kMainPath = "MORVEK/MAIN.EXE";
inline constexpr std::string_view kVolumePath = "MORVEK/DATA.VOL";
inline constexpr std::string_view kMenuPath = "MORVEK/MENU.EXE";
inline constexpr std::string_view kEndingPath = "MORVEK/ENDING.EXE";
inline constexpr uint64_t kMaxExecutableSize = 4 * 1024 * 1024;
inline constexpr size_t kVerifyChunk = 65536;

class GameAssets final : public AssetReader {
public:
    // Proves that MAIN.EXE is the supported build's (by the profile's
    // digest), then reads the data volume's directory.
    static Result<GameAssets> open(disc::Disc disc, BuildProfile profile);

    // Size and SHA-256 of DATA.VOL, MENU.EXE and ENDING.EXE, in that order;
    // the first failure is reported. Streams each file through one buffer.
    Status verify_contents() const;

    // A named asset of the data volume (a short name such as
    // STAGE/ST01/MAP.MAD, or a full "K:/" path).
    Result<Bytes> asset(std::string_view name) const override;
    ByteSpan main_executable() const override { return main; }
    // MENU.EXE after its size limit and its SHA-256 against the profile.
    Result<Bytes> menu_executable() const override;
    // The eleven stages of MAIN.EXE.
    Result<std::vector<Stage>> stages() const;
    // A game executable other than MAIN.EXE, read whole; refused above the
    // same 4 MiB limit before anything is read.
    Result<Bytes> read_executable(std::string_view path) const;

    disc::Disc disc;
    Bytes main;
    disc::Entry volume;
    afs::Afs afs;
    BuildProfile profile;

private:
    GameAssets(disc::Disc d, Bytes m, disc::Entry v, afs::Afs a, BuildProfile p)
        : disc(std::move(d)), main(std::move(m)), volume(std::move(v)), afs(std::move(a)), profile(std::move(p)) {}
};

}  // namespace morvek_assets::game
