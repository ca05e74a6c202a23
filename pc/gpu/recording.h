// A GPU backend without GL: the same objects, checks and calls as the GL
// backend, with an adapter report given as script. It keeps the bytes of
// buffers and textures, performs queue writes and copies on them, and logs
// every creation, queue write and submission, so pass orders, rebuilds and
// uploads can be tested quickly and with capability mixes no driver offers.
// Draws and dispatches are logged, not run.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pc/gpu/gpu.h"

namespace morvek_pc::gpu::recording {

struct Creation {
    std::string kind;  // "buffer", "texture", "view", "render pipeline", ...
    std::string label;
    bool operator==(const Creation&) const = default;
};

struct Write {
    std::string kind;  // "buffer" or "texture"
    std::string label;
    uint64_t offset = 0;  // bytes into a buffer; 0 for a texture
    uint64_t size = 0;
    bool operator==(const Write&) const = default;
};

// The attachments of one render pass as submitted, by view label.
struct Pass {
    struct Colour {
        std::string view;
        std::string resolve;  // empty without a resolve target
        LoadOp load = LoadOp::Clear;
        Color clear;
        uint64_t view_id = 0;  // tells apart views of one label
    };
    struct Depth {
        std::string view;
        LoadOp load = LoadOp::Clear;
        float clear = 1.0f;
        uint64_t view_id = 0;
    };
    std::string label;
    std::vector<Colour> colours;
    std::optional<Depth> depth;
};

struct Log {
    std::vector<Creation> creations;
    std::vector<Write> writes;
    // One list of command descriptions per submitted command buffer.
    std::vector<std::vector<std::string>> submissions;
    // Every submitted render pass, in order.
    std::vector<Pass> passes;
};

// What the test decides of the device's clock and fences. Without a
// script entry, timestamps tick a steady microsecond per write and read
// mappings complete at the next poll.
struct Script {
    // Values the next timestamp writes take, in the order they run.
    std::deque<uint64_t> timestamps;
    // While held, a read mapping completes only once its fence (placed when
    // it was requested) has been signalled.
    bool hold_fences = false;
    uint64_t fences = 0;     // placed so far
    uint64_t signalled = 0;  // fences 1 to this have signalled
    // Fences whose mapping fails.
    std::set<uint64_t> failing;

    // Signals every fence placed so far, or fences up to `fence`.
    void signal() { signalled = fences; }
    void signal(uint64_t fence) { signalled = fence > signalled ? fence : signalled; }
    // The mapping of the last fence placed fails.
    void fail_last() { failing.insert(fences); }
};

struct Recorder {
    Adapter adapter;
    std::shared_ptr<Log> log;
    std::shared_ptr<Script> script;
};

Recorder open(const AdapterReport& report);

// The bytes the backend keeps for a buffer, or for one level of a texture
// (layers one after another, rows tightly packed).
std::span<const uint8_t> contents(const Buffer& buffer);
std::span<const uint8_t> contents(const Texture& texture, uint32_t mip_level = 0);

}  // namespace morvek_pc::gpu::recording
