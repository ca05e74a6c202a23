// What a selection keeps of a pack's document: the patches and models of its
// model set, the player bodies only when asked for, then the texture entries
// of its texture set as grown by the materials the kept models use, and only
// those materials. Motion and light rules are never narrowed.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::pack {

struct Manifest;

// The narrowing of one load; without a selection every step keeps all.
class Filters {
public:
    explicit Filters(const std::optional<Selection>& selection);

    // Patches and models outside the model set dropped; every player body
    // when the selection does not ask for them. Body parts the loader adds
    // afterwards are not narrowed.
    void models(Manifest& manifest) const;
    // A decoded triangle's material, as the document declares it: the name
    // is used, and with a selection its texture joins the texture set.
    void use(const std::string& name, const Material& material);
    // Water, vegetation, PNG, recipe and surface entries outside the grown
    // texture set dropped, and the materials no kept model uses.
    void textures(Manifest& manifest) const;

    const std::set<std::string>& wanted() const { return wanted_; }
    const std::set<std::string>& used() const { return used_; }

private:
    bool selecting_;
    std::set<std::string> models_;
    bool players_ = true;
    std::set<std::string> wanted_;
    std::set<std::string> used_;
};

}  // namespace morvek_pc::visuals::pack
