#include "pc/visuals/relief.h"

namespace morvek_pc::visuals::relief {

std::vector<pixels::Image> mips(const pixels::Image&, const Surface*, const std::vector<std::array<uint32_t, 2>>&) {
    return {};
}

}  // namespace morvek_pc::visuals::relief
