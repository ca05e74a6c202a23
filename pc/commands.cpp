#include "pc/commands.h"

namespace morvek_pc::commands {

Status demo(const Args&) { return not_available("demo"); }
Status benchmark(const Args&) { return not_available("benchmark"); }
Status replay(const Args&) { return not_available("replay"); }
Status audit(const Args&) { return not_available("audit"); }
Status inspect_report(const Args&) { return not_available("inspect-report"); }
Status import_m2_moves(const Args&) { return not_available("import-m2-moves"); }
Status render(const Args&) { return not_available("render"); }
Status export_assets(const Args&) { return not_available("export-assets"); }
Status export_interface(const Args&) { return not_available("export-interface"); }
Status preview_materials(const Args&) { return not_available("preview-materials"); }
Status preview_models(const Args&) { return not_available("preview-models"); }
Status preview_sprites(const Args&) { return not_available("preview-sprites"); }
Status prepare_web(const Args&) { return not_available("prepare-web"); }
Status check_retail(const Args&) { return not_available("check-retail"); }
Status prepare_retail(const Args&) { return not_available("prepare-retail"); }
Status record_retail(const Args&) { return not_available("record-retail"); }

}  // namespace morvek_pc::commands
