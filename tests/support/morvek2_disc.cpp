#include "tests/support/morvek2_disc.h"

#include "assets/morvek2/audio.h"
#include "assets/morvek2/characters.h"
#include "assets/morvek2/effects.h"
#include "assets/morvek2/frontend.h"
#include "assets/morvek2/items.h"
#include "assets/morvek2/layout.h"
#include "assets/morvek2/level.h"
#include "assets/morvek2/loot.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/motions.h"
#include "assets/morvek2/music.h"
#include "assets/morvek2/selection.h"
#include "assets/morvek2/title.h"
#include "assets/morvek2/tutorial.h"
#include "assets/morvek2/volume.h"
#include "assets/morvek2/weapons.h"
#include "assets/sha256.h"
#include "pc/source/disc_source.h"
#include "tests/support/model_files.h"
#include "tests/support/pattern.h"
#include "tests/support/texture_files.h"

namespace morvek_test {

namespace morvek2 = morvek_assets::morvek2;

std::string morvek2_system_cnf(Edition edition) {
    // The boot path names the edition's own executable and ends in the ;1 file version that ISO
    // 9660 uses.
    return "BOOT = cdrom:\\" + std::string(morvek2::edition::boot_name(edition)) +
           ";1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n";
}

// The module's seed depends on the edition, and the game executable starts with an edition text at
// its load address. The executable is then extended to 0x4000 bytes.
Morvek2Disc::Morvek2Disc(Edition e)
    : edition(e), system_cnf(morvek2_system_cnf(e)), module(pattern_bytes(0x9000, 0x4D32 + uint32_t(e))) {
    game.poke_text(ExeBuilder::kDefaultLoad, e == Edition::Europe ? "MORVEK2 EUROPE" : "MORVEK2 JAPAN")
        .extend_to(ExeBuilder::kDefaultLoad + 0x4000);
}

// Counts the logged reads that touch any byte of one volume resource, so a test can tell whether
// it was loaded and how often.
size_t resource_reads(const morvek2::DiscInput& input, const ReadList& log, std::string_view folder,
                      std::string_view name) {
    namespace volume = morvek2::volume;
    const auto opened = volume::Volume::open(input).value();
    const auto at = opened.directory().at({volume::hash(folder), volume::hash(name)});
    const auto entry = input.disc.find("MORVEK2/VOLUME.DAT").value();
    // Two units meet here: the file's place on the disc counts in disc blocks, and the resource's
    // place inside the file counts in volume sectors.
    const uint64_t start =
        uint64_t(entry.extent) * morvek_assets::disc::kBlockSize + uint64_t(at.sector) * volume::kSectorSize;
    const uint64_t end = start + at.size;
    size_t n = 0;
    // Both ranges are half open. For a resource at 4096, a read of 96 bytes from 4000 ends exactly
    // at its start and is not counted, while one of 97 bytes is.
    for (const auto& [offset, length] : log) n += offset < end && offset + length > start;
    return n;
}

int16_t planted_word(uint32_t address, uint16_t salt) {
    // Each halfword gets a value computed from its own address, so a test can recompute what a
    // reader should find. The odd multiplier keeps any 65536 neighbouring halfwords distinct for
    // one salt. Address 2 with salt 1 gives 40503 + 977 = 41480, which reads as -24056.
    return int16_t(uint16_t((address >> 1) * 40503u + salt * 977u));
}

Morvek2Disc& Morvek2Disc::add_motions(uint32_t hero, uint32_t map, Bytes mot) {
    // The motion file is named twice: the volume finds the cabinet by its bundle name, and the
    // cabinet holds the file under its member folder and name.
    volume.add(std::string(morvek2::motions::kBundleFolder), morvek2::motions::bundle_name(hero, map),
               cab({{std::string(morvek2::motions::kMemberFolder), morvek2::motions::member_name(hero, map),
                     std::move(mot)}}));
    return *this;
}

Morvek2Disc& Morvek2Disc::add_brennomar(Bytes mot, Bytes attacks) {
    volume.add(std::string(morvek2::motions::kBundleFolder), "B_00.cab",
               cab({{std::string(morvek2::motions::kMemberFolder), "b_00.mot", std::move(mot)}}));
    // The attack table stays outside the cabinet, under the same folder and name that
    // add_weapon_files() uses for its own attacks.
    volume.add(std::string(morvek2::weapons::kFolder), std::string(morvek2::weapons::kAttackFile), std::move(attacks));
    return *this;
}

Morvek2Disc& Morvek2Disc::plant_math_words(uint16_t salt) {
    namespace math = morvek2::math;
    const auto& at = morvek2::edition::addresses(edition);
    const bool europe = edition == Edition::Europe;
    // Two of the addresses come from the edition's address record and two from constants chosen by
    // edition. The planted words are not real function values; they show only that the right table
    // was read.
    const std::pair<uint32_t, size_t> tables[] = {
        {at.sine_table, math::kQuarterWaveEntries},
        {at.second_math_table, morvek_assets::executable::kArctangentEntries},
        {europe ? math::kEuropeSquareRoot : math::kJapanSquareRoot, morvek_assets::executable::kSquareRootEntries},
        {europe ? math::kEuropeFourthTable : math::kJapanFourthTable, morvek_assets::executable::kSquareRootEntries},
    };
    for (const auto& [address, count] : tables)
        for (uint32_t i = 0; i < count; ++i) game.poke_i16(address + 2 * i, planted_word(address + 2 * i, salt));
    return *this;
}

Morvek2Disc& Morvek2Disc::plant_quarter_wave(std::span<const int16_t> quarter) {
    // This is the sine address that plant_math_words() also fills, so call this one after it when
    // a test needs both.
    game.poke_i16s(morvek2::edition::addresses(edition).sine_table, quarter);
    return *this;
}

Morvek2Disc& Morvek2Disc::plant_spline_basis(std::span<const uint8_t> basis) {
    game.poke(morvek2::edition::addresses(edition).spline_basis, basis);
    return *this;
}

Bytes flat_mcd(int16_t x) { return mcd({.x = x, .cells = {McdCell{}}}); }

Bytes water_picture(uint16_t y, uint16_t fill) {
    return tim(2, {{.x = 384, .y = y, .width = 16, .height = 64, .fill = fill}});
}

Bytes tagged_model(int16_t tag, uint16_t page) {
    // One joint holds one triangle with a corner on each axis, so the tag can be read back from
    // the first vertex's x. Tag 0 would put all three corners on the origin, which is why the
    // numbered callers here pass their index plus one.
    Mdl m;
    m.joints = {{.parent = -1, .vertices = {{{tag, 0, 0}, 0}, {{0, tag, 0}, 1}, {{0, 0, int16_t(-tag)}, 2}}}};
    m.faces = {MdlFace::triangle(0, 1, 2, page)};
    return mdl(m);
}

Morvek2Disc& Morvek2Disc::add_stage(uint32_t map, const StageFiles& stage) {
    namespace level = morvek2::level;
    // Map 2 has its record at two record sizes past the table's start.
    const uint32_t record = morvek2::edition::addresses(edition).level_table + level::kMapRecordSize * map;
    game.poke_u32(record, stage.draw_distance).poke_u32(record + 4, stage.background_flags);
    // The rest of the record is filled with 0xEE instead of zeros, so a reader that takes a value
    // from beyond the first eight bytes gets something noticeable.
    for (uint32_t i = 8; i < level::kMapRecordSize; ++i) game.poke_u8(record + i, 0xEE);

    const std::string folder = level::directory(map);
    // Files are gathered in a list before they reach the volume, so that `replace` can swap or
    // drop any of them by name.
    std::vector<std::pair<std::string, Bytes>> files;
    if (stage.fog) files.emplace_back("mapfog.tim", *stage.fog);
    files.emplace_back("map.msd", msd(stage.grid));
    for (const uint32_t cell : stage.grid.occupied) {
        char name[16];
        // Cell 7 becomes map0007.mdl. The buffer has room for numbers of up to eight digits.
        std::snprintf(name, sizeof name, "map%04u.mdl", cell);
        const auto given = stage.scenery.find(cell);
        files.emplace_back(name, given != stage.scenery.end() ? given->second : tagged_model(int16_t(cell + 1)));
    }
    std::vector<Bytes> textures = stage.textures;
    if (stage.water) {
        textures.push_back(water_picture(0, 0x1000));
        textures.push_back(water_picture(64, 0x2000));
    }
    files.emplace_back("mapTEX.arc", arc(textures));
    for (const auto& [name, bytes] : stage.background) files.emplace_back(name, bytes);
    for (const auto& [variant, objects] : stage.variants) {
        files.emplace_back(std::string(level::objects::object_archive(variant)), arc(objects.models));
        Osd placements = objects.placements;
        // Placements given without bounds get one default entry for each model. Bounds a test does
        // supply are written as they are, even when their count differs from the models.
        if (placements.bounds.empty()) placements.bounds.resize(objects.models.size());
        files.emplace_back(std::string(level::objects::placement_file(variant)), osd(placements));
    }
    for (const auto& [name, bytes] : stage.collision) files.emplace_back(name, bytes);
    // Names in `replace` that match no generated file are added as new ones. A name without bytes
    // is skipped here, since there is nothing to leave out.
    for (const auto& [name, bytes] : stage.replace)
        if (std::ranges::find(files, name, &std::pair<std::string, Bytes>::first) == files.end() && bytes)
            files.emplace_back(name, *bytes);

    for (auto& [name, bytes] : files) {
        // A file with no replacement is written as generated, one with replacement bytes takes
        // those, and one mapped to no bytes is left off the disc. Mapping mapfog.tim to nothing
        // thus gives a stage without that file.
        const auto replaced = stage.replace.find(name);
        if (replaced == stage.replace.end()) {
            volume.add(folder, name, std::move(bytes));
        } else if (replaced->second) {
            volume.add(folder, name, *replaced->second);
        }
    }
    return *this;
}

Morvek2Disc& Morvek2Disc::add_layout(size_t sequence, Bytes layout, uint16_t word, uint16_t map) {
    volume.add(std::string(morvek2::layout::kFolder), morvek2::layout::file_name(sequence), std::move(layout));
    return plant_sequence(sequence, word, map);
}

Morvek2Disc& Morvek2Disc::plant_sequence(size_t sequence, uint16_t word, uint16_t map) {
    // Records are 16 bytes long, so sequence 3 lies 48 bytes into the table.
    const uint32_t record = morvek2::edition::addresses(edition).sequence_table + 16 * uint32_t(sequence);
    const std::array<uint8_t, 16> zeros{};
    // The zeros must go first: they clear the whole record, and the word and map are then written
    // over its first four bytes.
    game.poke(record, zeros).poke_u16(record, word).poke_u16(record + 2, map);
    return *this;
}

Morvek2Disc& Morvek2Disc::plant_collision_rules(std::span<const uint8_t> table) {
    game.poke(morvek2::edition::addresses(edition).collision_rules, table);
    return *this;
}

// Writes the camera tables with 0x7F in the bytes between values, so a reader that strays into
// padding picks up a visible wrong number instead of a harmless zero.
Morvek2Disc& Morvek2Disc::plant_camera(const morvek2::camera::Tables& t) {
    namespace camera = morvek2::camera;
    const auto vector = [&](uint32_t address, const camera::Short3& v) {
        for (size_t c = 0; c < 3; ++c) game.poke_i16(address + 2 * uint32_t(c), v[c]);
    };
    // Lays nested entries out as one run of slots. The address is the lambda's own copy and moves
    // on after each record, so the next entry starts right where the last one ended.
    const auto setup_slots = [&](uint32_t address, const auto& entries) {
        for (const auto& entry : entries) {
            for (const camera::Setup& record : entry) {
                // The slot is filled before its vectors are written. Each vector sets six of its
                // eight bytes, so the last two keep 0x7F.
                for (uint32_t b = 0; b < camera::kSetupSlotSize; ++b) game.poke_u8(address + b, 0x7F);
                for (size_t v = 0; v < record.size(); ++v) vector(address + 8 * uint32_t(v), record[v]);
                address += camera::kSetupSlotSize;
            }
        }
    };
    setup_slots(camera::kFirstSetups, t.first_setups);
    // One slot position runs through both lists, so `modes` begins directly after the last leading
    // mode.
    uint32_t slot = camera::kModeSlots;
    for (const std::span<const int16_t> modes :
         {std::span<const int16_t>(t.leading_modes), std::span<const int16_t>(t.modes)}) {
        for (int16_t mode : modes) {
            game.poke_i16(slot, mode).poke_u16(slot + 2, 0x7F7F);
            slot += camera::kModeSlotSize;
        }
    }
    setup_slots(camera::kSecondSetups, t.second_setups);
    for (size_t i = 0; i < t.triples.size(); ++i) {
        const uint32_t at = camera::kTriples + camera::kTripleSlotSize * uint32_t(i);
        for (size_t c = 0; c < 3; ++c) game.poke_u32(at + 4 * uint32_t(c), uint32_t(t.triples[i][c]));
        // The fourth word of a triple's slot is padding and gets the same filler.
        game.poke_u32(at + 12, 0x7F7F7F7F);
    }
    game.poke_i16s(camera::kFirstValues, t.first_values).poke_i16s(camera::kSecondValues, t.second_values);
    vector(camera::kFirstVector, t.first_vector);
    vector(camera::kSecondVector, t.second_vector);
    for (size_t i = 0; i < t.pairs.size(); ++i) game.poke_i16s(camera::kPairs + 4 * uint32_t(i), t.pairs[i]);
    return *this;
}

Morvek2Disc& Morvek2Disc::add_actor(const std::string& name, std::optional<Bytes> mdl,
                                    std::optional<Bytes> archive) {
    const std::string folder(morvek2::characters::kActorFolder);
    // Either file can be withheld, which gives a test an actor with a model but no textures, or
    // the reverse.
    if (mdl) volume.add(folder, name + ".mdl", std::move(*mdl));
    if (archive) volume.add(folder, name + ".arc", std::move(*archive));
    return *this;
}

Morvek2Disc& Morvek2Disc::add_weapon_files(const WeaponFiles& files) {
    namespace weapons = morvek2::weapons;
    const uint32_t at = morvek2::edition::addresses(edition).weapon_table;
    // The registry is built for the address it is planted at, so the same address has to be used
    // for both.
    game.poke(at, weapon_registry(files.registry, at, files.terminated));
    const std::string folder(weapons::kFolder);
    if (files.attacks) {
        // Works on a copy, because the closing record with motion -1 is added only on request.
        // Without `attacks_end` the table simply stops after its last attack.
        std::vector<AttackRecord> records = *files.attacks;
        if (files.attacks_end) records.push_back({.motion = -1});
        volume.add(folder, std::string(weapons::kAttackFile), attack_table(records));
    }
    for (const auto& [name, model] : files.models) volume.add(folder, name + ".mdl", model);
    if (files.textures) volume.add(folder, std::string(weapons::kTextureFile), *files.textures);
    return *this;
}

Morvek2Disc& Morvek2Disc::add_sound_banks(const SoundFiles& sound) {
    namespace audio = morvek2::audio;
    const std::string folder(audio::kStageFolder);
    for (const auto& [key, bytes] : sound.stage_banks)
        volume.add(folder, audio::bank_name(key.first, key.second), bytes);
    if (sound.menu) volume.add(std::string(audio::kMenuFolder), std::string(audio::kMenuBank), *sound.menu);
    // Ambience banks share the stage folder and are told apart by their letter, with the map as
    // the number.
    for (const auto& [map, bytes] : sound.ambience_banks)
        volume.add(folder, audio::bank_name(morvek2::music::kAmbienceLetter, map), bytes);

    const auto& at = morvek2::edition::addresses(edition);
    // Exactly the given characters are written, with nothing appended. This and the settings below
    // leave the executable's bytes alone when a test does not set them.
    if (sound.letters)
        game.poke(audio::kBankLetters, std::span(reinterpret_cast<const uint8_t*>(sound.letters->data()),
                                                 sound.letters->size()));
    if (!sound.intervals.empty()) game.poke_i16s(at.audio_table, sound.intervals);
    if (sound.music_path) game.poke_text(at.music_tables[0], *sound.music_path);
    if (sound.music_cues) game.poke(at.music_tables[1], *sound.music_cues);
    if (sound.stream) add_stream_file(sound.stream->first, sound.stream->second);
    return *this;
}

Morvek2Disc& Morvek2Disc::add_stream_file(const std::string& path, uint64_t size) {
    // The file lies on the disc beside the volume, not inside it. Its content is a generated
    // pattern of the given size, and a second call for the same path replaces the first.
    extra_files[path] = pattern_bytes(size, 0x5841);
    return *this;
}

Bytes effect_archive(size_t count, uint16_t row) {
    std::vector<Bytes> entries;
    entries.reserve(count);
    // Pictures are four wide and two high, placed left to right, with 256 to a row. Picture 300
    // lands at x 176 on the second row, two lines below `row`, and the fill grows by 8 with each
    // index so it identifies the picture.
    for (size_t i = 0; i < count; ++i)
        entries.push_back(tim(2, {{.x = uint16_t(4 * i % 1024), .y = uint16_t(row + 2 * (4 * i / 1024)), .width = 4,
                                   .height = 2, .fill = uint16_t(0x4000 + row + 8 * i)}}));
    return arc(entries);
}

Morvek2Disc& Morvek2Disc::add_effect_archives(size_t effects, size_t objects, size_t items) {
    namespace fx = morvek2::effects;
    const std::pair<const fx::Archive*, Bytes> archives[] = {{&fx::kEffectArchive, effect_archive(effects, 0)},
                                                             {&fx::kObjectArchive, effect_archive(objects, 64)},
                                                             {&fx::kItemArchive, effect_archive(items, 128)}};
    for (const auto& [archive, bytes] : archives)
        volume.add(std::string(archive->folder), std::string(archive->name), bytes);
    return *this;
}

Morvek2Disc& Morvek2Disc::poke_ranges(const Ranges& ranges) {
    for (const auto& [address, bytes] : ranges) game.poke(address, bytes);
    return *this;
}

Morvek2Disc& Morvek2Disc::poke_module(const Ranges& ranges) {
    for (const auto& [offset, bytes] : ranges) {
        // Bytes past the current end lengthen the module, and any gap that opens is zero. Do this
        // before files(), which puts the module into the volume.
        if (module.size() < offset + bytes.size()) module.resize(offset + bytes.size());
        std::copy(bytes.begin(), bytes.end(), module.begin() + offset);
    }
    return *this;
}

Morvek2Disc::Files Morvek2Disc::files() const {
    // The module is added to a copy of the volume, so the disc itself stays unchanged and files()
    // can be called again without storing it twice.
    Morvek2Volume v = volume;
    v.add(std::string(morvek2::volume::kModuleFolder), std::string(morvek2::volume::kModuleName), module);
    return Files{Bytes(system_cnf.begin(), system_cnf.end()), game.build(), morvek2_volume(v),
                 menu_exe ? std::optional<Bytes>(menu_exe->build()) : std::nullopt};
}

// Makes a build profile that accepts exactly this disc, from the digests of its parts. The
// executables are hashed from `f` but the module from the disc itself, so `f` must have been made
// after the module's last change.
morvek2::BuildProfile Morvek2Disc::profile(const Files& f) const {
    morvek2::BuildProfile p;
    p.proof(edition) = {morvek_assets::sha256::hex_digest(f.game_exe), morvek_assets::sha256::hex_digest(module),
                        volume.identity,
                        f.menu_exe ? std::optional(morvek_assets::sha256::hex_digest(*f.menu_exe)) : std::nullopt};
    p.origin = "test profile";
    return p;
}

BuiltIso Morvek2Disc::iso(const Files& f) const {
    IsoBuilder b;
    b.volume_id(edition == Edition::Europe ? "MORVEK2_EU" : "MORVEK2_JP");
    b.add("SYSTEM.CNF", f.system_cnf);
    b.add("MORVEK2/GAME.EXE", f.game_exe);
    b.add("MORVEK2/VOLUME.DAT", f.volume_dat);
    // The menu executable is on the disc only if something called menu() before files().
    if (f.menu_exe) b.add(std::string(morvek2::selection::kMenuPath), *f.menu_exe);
    for (const auto& [path, data] : extra_files) b.add(path, data);
    for (const auto& [path, sectors] : extra_sectors) b.add_sectors(path, sectors);
    return b.build_iso();
}

morvek2::DiscInput Morvek2Disc::logged_input(const Files& f, std::shared_ptr<ReadList> log) const {
    // The log is shared with the caller, who can go on looking at it while the returned input is
    // being read. Its entries are what resource_reads() counts.
    auto source = std::make_unique<ReadLog>(iso(f).image, std::move(log));
    return {morvek_assets::disc::Disc::detect(std::move(source)).value(), profile(f)};
}

morvek2::DiscInput Morvek2Disc::input(const Files& f) const {
    auto source = std::make_unique<morvek_assets::MemoryReadAt>(iso(f).image);
    // Detection has to recognise the built image, as its result is unwrapped without a check;
    // open() is the variant that hands an error back.
    return {morvek_assets::disc::Disc::detect(std::move(source)).value(), profile(f)};
}

WrittenDisc Morvek2Disc::write(const std::filesystem::path& folder, const Files& f, SectorFormat format,
                               const std::string& stem) const {
    return write_disc(folder, iso(f), format, stem);
}

morvek_assets::Result<morvek2::DiscInput> Morvek2Disc::open(const WrittenDisc& disc, const Files& f) const {
    // A failure to open the written image is returned to the caller, so tests can also check discs
    // that should be refused.
    auto opened = MORVEK_TRY(morvek_pc::source::platform::open_disc(disc.cue));
    return morvek2::DiscInput{std::move(opened), profile(f)};
}

Bytes item_texture(size_t index) {
    const uint16_t x = uint16_t(4 * (index % 256));
    const uint16_t y = uint16_t(256 + 2 * (index / 256));
    return tim(2, {{.x = x, .y = y, .width = 4, .height = 2, .fill = uint16_t(0x100 + 8 * index)}});
}

std::vector<Bytes> item_textures(size_t count) {
    std::vector<Bytes> out;
    for (size_t i = 0; i < count; ++i) out.push_back(item_texture(i));
    return out;
}

Morvek2Disc& Morvek2Disc::add_item_files(const ItemFiles& files) {
    namespace items = morvek2::items;
    // Starts from a complete default set, with each model tagged by its item id plus one, and then
    // applies the test's changes.
    std::map<std::string, Bytes> written{{std::string(items::kArchive), arc(files.textures)}};
    for (const auto& [id, stem] : items::kModelStems)
        written.emplace(std::string(stem) + ".mdl", tagged_model(int16_t(id + 1)));
    // Bytes replace a default or add a new file, and a name without bytes removes one. Removing a
    // name that is not there does nothing.
    for (const auto& [name, bytes] : files.replace) {
        if (bytes)
            written[name] = *bytes;
        else
            written.erase(name);
    }
    for (auto& [name, bytes] : written) volume.add(std::string(items::kFolder), name, std::move(bytes));
    return *this;
}

Morvek2Disc& Morvek2Disc::plant_commands(const std::array<Bytes, 3>& tables) {
    const auto& at = morvek2::edition::addresses(edition).command_tables;
    // The tables are matched to addresses by position, so their order in the array matters.
    for (size_t t = 0; t < tables.size(); ++t) game.poke(at[t], tables[t]);
    return *this;
}

Morvek2Disc& Morvek2Disc::plant_combat(const CombatBlocks& blocks) {
    const auto& at = morvek2::edition::addresses(edition).combat_tables;
    // The three addresses are taken in the order chances, odds, alert.
    game.poke(at[0], blocks.chances).poke(at[1], blocks.odds).poke(at[2], blocks.alert);
    return *this;
}

Morvek2Disc& Morvek2Disc::plant_loot_columns(const std::array<uint8_t, 6>& columns) {
    game.poke(morvek2::loot::kColumnsAddress, columns);
    return *this;
}

// Story scenes

Morvek2Disc& Morvek2Disc::add_story_scene(uint16_t number, const StoryScene& scene) {
    // The number is not padded, so scene 7 is E7.EVT inside E7.CAB.
    const std::string n = std::to_string(number);
    std::vector<CabMember> members;
    // The script comes first in the cabinet, followed by the extra members. Without a script the
    // cabinet is still written, holding just those members.
    if (scene.script) members.push_back({"o:\\cdimage\\game\\event", "E" + n + ".EVT", *scene.script});
    members.insert(members.end(), scene.members.begin(), scene.members.end());
    volume.add("o:\\cdimage\\game\\cab\\event", "E" + n + ".CAB", cab(members));
    // Textures are a separate file next to the cabinet, not a member of it.
    if (scene.textures) volume.add("o:\\cdimage\\game\\cab\\event", "E" + n + ".ARC", *scene.textures);
    return *this;
}

Morvek2Disc& Morvek2Disc::add_event_module(Bytes module) {
    volume.add("o:\\cdimage\\game\\module", "event.bin", std::move(module));
    return *this;
}

// --- The menu executable and the menu folder of the volume.

std::vector<morvek2::selection::Sprite> menu_layout() {
    std::vector<morvek2::selection::Sprite> out;
    // Every third sprite has flags 0x81 and a period, and the others have 0x01 and period 0.
    // Sprite 3 comes out with sheet 3, position (-99, 67), aux 9, period 5 and step 3, so mixed-up
    // fields or records show at once.
    for (uint8_t i = 0; i < 18; ++i)
        out.push_back({.flags = uint8_t(i % 3 == 0 ? 0x81 : 0x01),
                       .sheet = uint8_t(i % 7),
                       .x = int16_t(-150 + 17 * i),
                       .y = int16_t(100 - 11 * i),
                       .aux = int16_t(i * 3),
                       .period = uint8_t(i % 3 == 0 ? 2 + i : 0),
                       .step = uint8_t(i)});
    return out;
}

std::vector<Bytes> title_pictures() {
    std::vector<uint16_t> entries;
    // Builds three bands of 14 lines, 96 wide, each in one colour: the first is 0x7C01 and the
    // last 0x7403. Together they fill the 96 by 42 picture below.
    for (uint16_t k = 0; k < 3; ++k) entries.insert(entries.end(), 96 * 14, uint16_t((k + 1) | (31 - k) << 10));
    return {tim(2, {{.width = 320, .height = 240, .fill = 0x0842}}), tim(2, {{.width = 96, .height = 42, .fill = 0x03E0}}),
            tim(2, {{.width = 48, .height = 20, .fill = 0x7C00}}), tim(2, {{.width = 96, .height = 42, .words = entries}})};
}

std::vector<morvek2::selection::Sprite> title_layout() {
    std::vector<morvek2::selection::Sprite> out{{.flags = 1, .sheet = 0, .x = 160, .y = 120},
                                                {.flags = 1, .sheet = 1, .x = 160, .y = 50},
                                                {.flags = 1, .sheet = 2, .x = 160, .y = 90}};
    // Three sprites share the last title picture at heights 150, 170 and 190, and differ otherwise
    // only in their step.
    for (uint8_t k = 0; k < 3; ++k)
        out.push_back({.flags = 0x81, .sheet = 3, .x = 160, .y = int16_t(150 + 20 * k), .period = 3, .step = k});
    return out;
}

Bytes menu_motions(const std::array<int16_t, 6>& ids) {
    Mot file;
    // Frame count, value and root movement all grow with the position, so a clip picked by the
    // wrong id can be recognised. Clip 2 has 6 frames, value 22 and a ramp made with 20.
    for (size_t i = 0; i < ids.size(); ++i)
        file.clips.push_back({.id = ids[i],
                              .frames = uint16_t(4 + i),
                              .blend = 9,
                              .value_8 = int16_t(20 + i),
                              .root = ramp(int16_t(4 + i), int16_t(10 * i)),
                              .joints = {ramp(int16_t(4 + i), 3)}});
    // One further clip follows the requested six, so the file holds more than the menu's ids name.
    file.clips.push_back({.id = 7, .frames = 3, .blend = 9, .root = ramp(3, 40), .joints = {ramp(3)}});
    return mot(file);
}

// Creates the menu executable on first use. Any call makes it part of the disc, because files()
// and iso() include it as soon as it exists.
ExeBuilder& Morvek2Disc::menu() {
    if (!menu_exe) {
        menu_exe.emplace(kMenuLoad);
        // Room past the layout value, so that a table near it reads whole.
        menu_exe->extend_to(0x8013A000);
    }
    return *menu_exe;
}

Morvek2Disc& Morvek2Disc::poke_menu(const Ranges& ranges) {
    // With an empty list menu() is never reached, so no menu executable appears.
    for (const auto& [address, bytes] : ranges) menu().poke(address, bytes);
    return *this;
}

Morvek2Disc& Morvek2Disc::add_menu_files(const MenuFiles& files) {
    namespace selection = morvek2::selection;
    // The first of these calls brings the menu executable into being, so a disc with menu files
    // has one from here on.
    menu().poke(selection::kLayoutAddress, menu_sprites(files.sprites, files.sprites_end));
    menu().poke(morvek2::title::kLayoutAddress, menu_sprites(files.title_sprites));
    poke_menu(menu_rules(files.rules));
    // The ids are not packed together: each lies one stride after the last, and the bytes between
    // them are not touched.
    for (size_t i = 0; i < files.motion_ids.size(); ++i)
        menu().poke_i16(selection::kMotionIds + selection::kMotionIdStride * uint32_t(i), files.motion_ids[i]);
    menu().poke(selection::kMusicCue, cue_table({files.music}, false));
    menu().poke_i16(selection::kLayoutValue, files.layout_value);

    std::map<std::string, Bytes> written{{"stage.arc", arc(files.sheets)}, {"dai.tim", files.dai},
                                         {"button.tim", files.button},     {"select.tim", files.select},
                                         {"demo.mot", files.demo},         {"title.arc", arc(files.title)}};
    // Works on the finished archives, so replacing stage.arc swaps the whole file and not a single
    // sheet.
    for (const auto& [name, bytes] : files.replace) {
        if (bytes)
            written[name] = *bytes;
        else
            written.erase(name);
    }
    for (auto& [name, bytes] : written) volume.add(std::string(selection::kFolder), name, std::move(bytes));
    if (files.music_bytes) add_stream_file(std::string(selection::kMusicPath), *files.music_bytes);
    // Rig models go to the actor folder under their own stems, tagged from 1 upwards in stem
    // order.
    if (files.rigs)
        for (size_t h = 0; h < selection::kRigStems.size(); ++h)
            add_actor(std::string(selection::kRigStems[h]), tagged_model(int16_t(h + 1)),
                      texture_archive(small_tims(1)));
    return *this;
}

// --- The front end's movies, narration tables and pictures.

namespace {

// A 4-bit picture of `width` x `height` pixels over a 16-entry palette of
// plain colours, pixel i drawn from entry i mod 16.
Bytes palette_sheet(uint16_t width, uint16_t height) {
    std::vector<uint16_t> palette(16);
    // 0x0421 has the lowest bit of each five-bit channel set, so entry i has all three channels at
    // i and the palette is a ramp of greys.
    for (uint16_t i = 0; i < 16; ++i) palette[i] = uint16_t(0x0421 * i);
    // Four pixels share one 16-bit word, so the width should be a multiple of four.
    std::vector<uint16_t> words(size_t(width / 4) * height);
    // The leftmost pixel takes the lowest four bits: word 0 is 0x3210 and word 1 is 0x7654.
    // Counting runs on across lines, so in a sheet 12 pixels wide the second line starts at entry
    // 12.
    for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t((4 * i % 16) | ((4 * i + 1) % 16) << 4 |
                                                                  ((4 * i + 2) % 16) << 8 | ((4 * i + 3) % 16) << 12);
    return tim(8, {{.x = 0, .y = 480, .width = 16, .height = 1, .words = palette},
                   {.x = 64, .y = 0, .width = uint16_t(width / 4), .height = height, .words = words}});
}

}  // namespace

// Supplies the same number and rank pictures that add_frontend_files() uses by default, so a test
// need only provide the result sheet.
Morvek2Disc& Morvek2Disc::add_results_sheets(Bytes result) {
    return add_results_sheets(std::move(result), palette_sheet(12, 24),
                              tim(2, {{.width = 8, .height = 14, .fill = 0x0600}}));
}

Morvek2Disc& Morvek2Disc::add_results_sheets(Bytes result, Bytes numbers, Bytes rank) {
    const std::string image(morvek2::frontend::kGameImageFolder);
    // These are the names add_frontend_files() writes too, unless its `replace` removes them.
    volume.add(image, "result.tim", std::move(result));
    volume.add(image, "rsltnum.tim", std::move(numbers));
    volume.add(image, "rank.tim", std::move(rank));
    return *this;
}

Morvek2Disc& Morvek2Disc::add_frontend_files(const FrontendFiles& files) {
    namespace fe = morvek2::frontend;
    for (size_t i = 0; i < files.movie_lengths.size(); ++i)
        game.poke_u32(fe::kMovieLengths + 4 * uint32_t(i), files.movie_lengths[i]);
    for (const auto& [number, size] : files.movies) {
        char path[32];
        // The number is padded to two digits, so movie 3 becomes MOV03S.STR.
        std::snprintf(path, sizeof path, "MORVEK2/MOVIE/MOV%02uS.STR", unsigned(number));
        add_stream_file(path, size);
    }
    add_stream_file(std::string(fe::kTitleMovie), files.title_movie);
    add_stream_file(std::string(fe::kOpeningMovie), files.opening_movie);
    if (files.narration_bytes)
        add_stream_file(std::string(morvek2::tutorial::kNarrationPath), *files.narration_bytes);
    // The two narration tables live in different executables, and writing the second one creates
    // the menu executable if there is none yet.
    game.poke(morvek2::tutorial::kNarrationTable, cue_table(files.game_cues));
    menu().poke(fe::kMenuNarrationTable, cue_table(files.menu_cues));

    const std::string menu_folder(morvek2::selection::kFolder), intro(fe::kIntroFolder),
        image(fe::kGameImageFolder);
    const auto picture = [](uint16_t width, uint16_t height, uint16_t fill) {
        return tim(2, {{.width = width, .height = height, .fill = fill}});
    };
    // Keyed by folder and name together, so a replacement has to give both.
    std::map<std::pair<std::string, std::string>, Bytes> written{
        {{menu_folder, "kmozi01.tim"}, picture(256, 2, 0x0100)},
        {{menu_folder, "kmozi02.tim"}, picture(64, 2, 0x0200)},
        {{menu_folder, "katari.tim"}, picture(8, 8, 0x0300)},
        {{intro, "introx.tim"}, picture(16, 18, 0x0400)},
        {{intro, "introxx.tim"}, picture(8, 9, 0x0500)},
        {{image, "result.tim"}, palette_sheet(8, 4)},
        {{image, "rsltnum.tim"}, palette_sheet(12, 24)},
        {{image, "rank.tim"}, picture(8, 14, 0x0600)},
    };
    // Only these six numbers have pictures. The fill carries the number: intro10.tim uses 0x100A
    // and nback10.tim 0x200A.
    for (const unsigned n : {2, 3, 4, 8, 10, 11}) {
        written[{intro, "intro" + std::to_string(n) + ".tim"}] = picture(256, 2, uint16_t(0x1000 + n));
        written[{intro, "nback" + std::to_string(n) + ".tim"}] = picture(4, 4, uint16_t(0x2000 + n));
    }
    // Applied after all defaults are in place, so the numbered pictures can be replaced or removed
    // as well.
    for (const auto& [key, bytes] : files.replace) {
        if (bytes)
            written[key] = *bytes;
        else
            written.erase(key);
    }
    for (auto& [key, bytes] : written) volume.add(key.first, key.second, std::move(bytes));
    return *this;
}

}  // namespace morvek_test

// ---------------------------------------------------------------------------
// The training narration as real XA audio

namespace morvek_test {

// Puts together a disc like iso() does, but with the narration as real sectors and without the
// menu executable or the game's extra_sectors.
morvek_assets::disc::Disc narration_disc(const Morvek2Disc& game, std::vector<RawSector> narration) {
    const Morvek2Disc::Files f = game.files();
    IsoBuilder b;
    b.volume_id("MORVEK2_JP");
    b.add("SYSTEM.CNF", f.system_cnf);
    b.add("MORVEK2/GAME.EXE", f.game_exe);
    b.add("MORVEK2/VOLUME.DAT", f.volume_dat);
    // Skips a narration made by add_stream_file(), so the path is added only once, with the given
    // sectors.
    for (const auto& [path, data] : game.extra_files)
        if (path != morvek2::tutorial::kNarrationPath) b.add(path, data);
    b.add_sectors(std::string(morvek2::tutorial::kNarrationPath), std::move(narration));
    const SectorFormat mode2 = SectorFormat::Mode2;
    // The image is converted to Mode 2 sectors and opened with that format named outright, so no
    // detection is involved.
    auto source = std::make_unique<morvek_assets::MemoryReadAt>(to_layout(b.build_iso(), mode2));
    return morvek_assets::disc::Disc::open(std::move(source), mode2, 0).value();
}

}  // namespace morvek_test
