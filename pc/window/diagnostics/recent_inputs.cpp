/*
 * Snapshots the game and the pad mask into a queue ahead of an update, and turns that queue into
 * JSON for a report.
 */
#include "pc/window/diagnostics/recent_inputs.h"

#include "assets/codec_json.h"
#include "core/game/game.h"

namespace morvek_pc::window::diagnostics {

void RecentInputs::record(const morvek_core::game::Game& game, uint16_t pad) {
    stage_id = game.assets.stage.index;
    const auto& player = game.player_actor();
    // Filled by position, so the values must follow the order of Input's fields; alert and strain
    // share a type there, and swapping them could go unnoticed.
    const Input input{game.tick,
                      game.clock,
                      game.random.seed,
                      pad,
                      {player.position.x, player.position.y, player.position.z},
                      player.health,
                      game.intelligence.alert,
                      game.intelligence.strain};
    recent.push(stage_id, game.tick, input);
}

nlohmann::ordered_json RecentInputs::json_write() const {
    namespace codec = morvek_assets::codec;
    codec::Json out = codec::Json::object();
    out["stage_id"] = stage_id;
    out["scene"] = codec::to_json(recent.scene);
    codec::Json inputs = codec::Json::array();
    // Without records the result is an empty array, not null.
    for (const Input& input : recent.inputs) inputs.push_back(codec::to_json(input));
    out["inputs"] = std::move(inputs);
    return out;
}

}  // namespace morvek_pc::window::diagnostics
