/*
 * Recognises the edition by searching the start of SYSTEM.CNF for either boot file name, and fails
 * when neither is there.
 */
#include "assets/morvek2/edition.h"

#include <algorithm>
#include <string>

#include "assets/disc.h"
#include "assets/utf8.h"

namespace morvek_assets::morvek2::edition {

std::string_view label(Edition edition) {
    return edition == Edition::Europe ? "Morvek 2 (Europe)" : "Morvek 2 (Japan)";
}

std::string_view boot_name(Edition edition) { return edition == Edition::Europe ? "VKEM_517.36" : "VKRM_938.15"; }

Result<Edition> detect(const disc::Disc& disc) {
    const disc::DiscFile file = MORVEK_TRY(disc.file("SYSTEM.CNF"));
    // The smaller of the two lengths keeps the read inside a short file: one of 70 bytes is read
    // as 70, not 4,096.
    const Bytes head = MORVEK_TRY(file.read(0, std::min(file.len(), kSystemCnfPrefix)));
    const std::string text = utf8::lossy(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
    for (Edition edition : {Edition::Europe, Edition::Japan})
        if (text.find(boot_name(edition)) != std::string::npos) return edition;
    return fail("Morvek 2 requires Europe (VKEM-51736) or Japan (VKRM-93815)");
}

}  // namespace morvek_assets::morvek2::edition
