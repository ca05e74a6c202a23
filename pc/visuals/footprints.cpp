#include "pc/visuals/footprints.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/checkpoint.h"
#include "assets/json_read.h"
#include "pc/settings/weather.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::footprints {

morvek_assets::Status Footprints::capture(morvek_assets::checkpoint::Capture& capture) const {
    // No retained vertex list yet to share between frames.
    return capture.value(*this);
}

bool Footprints::begin(uint64_t tick, const surfaces::Surfaces&, const settings::weather::Weather& settings,
                       float snow) {
    if (begun == tick) return false;
    if (!begun || tick != *begun + 1) clear();
    begun = tick;
    log.add("begin", tick);
    return (settings.footprints && snow > 0.01f) || settings.baked_snow;
}

void Footprints::contacts(std::span<const Contact> contacts, const surfaces::Surfaces&,
                          const settings::weather::Weather&, float) {
    log.add("contacts", begun ? int64_t(*begun) : -1, contacts.size());
}

const std::string_view kSnowMaterials = R"([
  "05594557ceae111342eff071fac7376a",
  "061e3b2d1a6fb0aa6393e69156de7111",
  "078994fcd10a41e641f5f1e5a3b26573",
  "0a8925f6997c40c4fb800b905f5bfc02",
  "0ca9d87873bf7f2fa9f5d33b1cbaa127",
  "145884dda4908e06bb7e7f6ec114bc56",
  "22b31531fced84f3fe2a5bb9c98a6d92",
  "23e9ab0cd0728a17488317db404dfa0d",
  "3228ffc3c91e62fd80be1b7a1b1cca5f",
  "387f8c7ab9fc16dc2525aeb0a1252db3",
  "39ebb20d8bcd0eb2c77f42af5410ed52",
  "486857345c7a4b3d6393ece32643401e",
  "494264e4a81c2981f1cc8799f527e638",
  "4ba52041f137864266798b2ce34facd3",
  "4e8c6b67b8c5d06e8504dcfb1d804add",
  "5345cc225de7c3a775dd6c91a8f3e205",
  "5766a33b2d075a0a4ce2d117c2fe4ed2",
  "5985df5ecb1ea39679861538256a4a06",
  "5cd3872c9664fefc3537ae1fc0e65117",
  "6ea04f988c02db44bcc8e359c8796e90",
  "7623c24c9c6151a28593472715792f5e",
  "7be6858682169ea0d933d1f842d96cad",
  "7c35037e35d83f9474f04b3e29d9d1c7",
  "7dd78beb9c04783b489cd2e2074ee43c",
  "8eb12f5da04418228c1803dd3c778727",
  "91b0ec2bf04ff10c4cdead2a840a6a86",
  "a4ea78caf6ad53d4e8b2242c81f3e15d",
  "b1eeec22939867cb08342f76245c6e3a",
  "baaeeb5ab0484b7c780a9fe6dbdfc3ba",
  "be45b5f2ad4281875e6bad2191b528d4",
  "c3641e6426f7c75990795eeef66832f8",
  "c615b378f3705bd2357b91e3dfb2bda4",
  "c7c44587cb73610f913ff162b283b0dd",
  "cb2d4872790fe4fca80da3b0a03e23fa",
  "dd19b7745b516fe3f94f024e7662ef07",
  "dd22797112ba7a6d4c13aa204b43b756",
  "df7dce6f5f1842e5ad9e9e41d10c8c8e",
  "e30dafd654fcbb78a72a5c1587afccc0",
  "e32a00eebe6db0faa4f4e0a1426990f7",
  "e37794b826d7c88807275f5c3bbc9c8f",
  "eae194a542566a17688aa22bfe588c4c",
  "ef0d817aa038881cc1ce243d9f08cdb4",
  "f4791e95414f55da67aff7170201d4dd",
  "fd3e1259ea96e41f147fef020af3868d"
])";

std::set<std::string> snow_materials(const pack::Pack& pack, bool use_pack) {
    auto parsed = morvek_assets::codec::read_json<std::vector<std::string>>(kSnowMaterials);
    // The list is part of the program; it parses or the program is broken.
    if (!parsed.ok()) {
        std::fprintf(stderr, "morvek: built-in snow materials: %s\n", parsed.error().c_str());
        std::abort();
    }
    std::set<std::string> out(parsed->begin(), parsed->end());
    if (use_pack) {
        for (const auto& [identity, surface] : pack.surfaces) {
            if (!surface.snow) continue;
            if (*surface.snow)
                out.insert(identity);
            else
                out.erase(identity);
        }
    }
    return out;
}

}  // namespace morvek_pc::visuals::footprints
