/*
 * Turns a 2048-byte-block ISO image into raw CD sectors and writes the result with a matching CUE
 * sheet. The layout functions all go through `wrap`, which fills a zeroed buffer sector by sector
 * and takes Mode 2 bodies from `xa_sector_bytes`. The pregap count both puts sectors before block
 * 0 and becomes the sheet's INDEX 01, so `write_disc` passes the same number to both steps.
 */
#include "tests/support/sector_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/support/files.h"

namespace morvek_test {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Packs two decimal digits into one byte, tens in the high nibble: 59 becomes 0x59. Hundreds are
// dropped, so 100 gives 0x00.
uint8_t bcd(uint64_t v) { return uint8_t(((v / 10) % 10) << 4 | (v % 10)); }

// Sync and header of the sector at this position of the file; addresses
// count from the two-second lead-in.
void put_header(uint8_t* out, uint64_t sector, uint8_t mode) {
    std::memcpy(out, kSync, 12);
    // With 75 frames a second, 150 is the two-second lead-in: sector 0 gets 00:02:00 and sector
    // 4500 gets 01:02:00.
    const uint64_t address = sector + 150;
    out[12] = bcd(address / 4500);
    out[13] = bcd(address / 75 % 60);
    out[14] = bcd(address % 75);
    out[15] = mode;
}

// The four bytes are stored twice in a row, which is why the payload starts at byte 8 of the body.
void put_subheader(uint8_t* out, const Subheader& s) {
    const uint8_t bytes[4] = {s.file, s.channel, s.submode, s.coding};
    std::memcpy(out, bytes, 4);
    std::memcpy(out + 4, bytes, 4);
}

Bytes wrap(ByteSpan iso, SectorFormat format, const SectorOverrides& sectors, uint32_t pregap) {
    // This failure doesn't stop the function: a trailing partial block is left out, so 5000 bytes
    // give two sectors.
    if (iso.size() % 2048 != 0) ADD_FAILURE() << "ISO image of " << iso.size() << " bytes is not whole blocks";
    const uint64_t raw = morvek_assets::disc::raw_sector_size(format);
    const uint64_t blocks = iso.size() / 2048;
    Bytes out((pregap + blocks) * raw, 0);
    for (uint64_t i = 0; i < pregap + blocks; ++i) {
        uint8_t* sector = out.data() + i * raw;
        const bool data = i >= pregap;
        // Wraps around to a huge number inside the pregap, so it is used only where `data` holds.
        const uint64_t block = i - pregap;
        const ByteSpan content = data ? iso.subspan(block * 2048, 2048) : ByteSpan();
        switch (format) {
            case SectorFormat::Iso:
                if (data) std::memcpy(sector, content.data(), 2048);
                break;
            case SectorFormat::Mode1:
                // Takes the position in the file, pregap included: after a pregap of 150, block 0
                // is addressed 00:04:00.
                put_header(sector, i, 1);
                if (data) std::memcpy(sector + 16, content.data(), 2048);
                break;
            case SectorFormat::Mode2:
            case SectorFormat::Mode2_2336: {
                uint8_t* body = sector;
                if (format == SectorFormat::Mode2) {
                    put_header(sector, i, 2);
                    body += 16;
                }
                if (!data) {
                    put_subheader(body, Subheader{});
                    break;
                }
                // Overrides are keyed by logical block, so a pregap doesn't shift them.
                auto it = sectors.find(uint32_t(block));
                const RawSector plain{Subheader{}, {}};
                const Bytes bytes = xa_sector_bytes(it == sectors.end() ? plain : it->second, content);
                std::memcpy(body, bytes.data(), bytes.size());
                break;
            }
        }
    }
    return out;
}

}  // namespace

Bytes xa_sector_bytes(const RawSector& sector, ByteSpan iso_block) {
    Bytes out(2336, 0);
    put_subheader(out.data(), sector.subheader);
    // An override with an empty payload changes the subheader alone and keeps the ISO block's
    // content.
    const ByteSpan payload = sector.payload.empty() ? iso_block : ByteSpan(sector.payload);
    const size_t limit = sector.is_form2() ? kForm2Payload : kForm1Payload;
    if (payload.size() > limit) ADD_FAILURE() << "sector payload of " << payload.size() << " bytes";
    // An oversized payload is cut at the form's limit after the failure is recorded; a short one
    // leaves zeros behind it.
    if (!payload.empty()) std::memcpy(out.data() + 8, payload.data(), std::min(limit, payload.size()));
    return out;
}

Bytes to_mode1(ByteSpan iso, uint32_t pregap) { return wrap(iso, SectorFormat::Mode1, {}, pregap); }
Bytes to_mode2(ByteSpan iso, const SectorOverrides& sectors, uint32_t pregap) {
    return wrap(iso, SectorFormat::Mode2, sectors, pregap);
}
Bytes to_mode2_2336(ByteSpan iso, const SectorOverrides& sectors, uint32_t pregap) {
    return wrap(iso, SectorFormat::Mode2_2336, sectors, pregap);
}
Bytes to_layout(ByteSpan iso, SectorFormat format, const SectorOverrides& sectors, uint32_t pregap) {
    return wrap(iso, format, sectors, pregap);
}
Bytes to_layout(const BuiltIso& iso, SectorFormat format, uint32_t pregap) {
    return wrap(iso.image, format, iso.sectors, pregap);
}

std::string track_mode(SectorFormat format) {
    switch (format) {
        case SectorFormat::Iso: return "MODE1/2048";
        case SectorFormat::Mode1: return "MODE1/2352";
        case SectorFormat::Mode2: return "MODE2/2352";
        case SectorFormat::Mode2_2336: return "MODE2/2336";
    }
    return "";
}

// Counts from the start of the file without the lead-in that sector headers add: 150 gives
// "00:02:00".
std::string msf(uint64_t sectors) {
    char text[32];
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(sectors / 4500),
                  static_cast<unsigned long long>(sectors / 75 % 60), static_cast<unsigned long long>(sectors % 75));
    return text;
}

std::string cue_sheet(std::string_view file, SectorFormat format, uint64_t start) {
    std::string sheet = "FILE \"";
    sheet += file;
    sheet += "\" BINARY\n  TRACK 01 " + track_mode(format) + "\n    INDEX 01 " + msf(start) + "\n";
    return sheet;
}

WrittenDisc write_disc(const std::filesystem::path& folder, const BuiltIso& iso, SectorFormat format,
                       const std::string& stem, uint32_t pregap) {
    WrittenDisc disc;
    disc.image = folder / (stem + (format == SectorFormat::Iso ? ".iso" : ".bin"));
    disc.cue = folder / (stem + ".cue");
    write_bytes(disc.image, to_layout(iso, format, pregap));
    // The sheet names the image without its folder, so the two files must stay side by side.
    write_text(disc.cue, cue_sheet(disc.image.filename().string(), format, pregap));
    return disc;
}

}  // namespace morvek_test
