// A library body turned into an actor kind of a running mission's assets:
// the imported actor, its voice bank and its behaviour program. Declared
// here, in its home, so the debug tools can keep the models the actor
// editor brought in; its contents arrive with the importer.
#pragma once

#include "assets/fields.h"

namespace morvek_pc::visuals::appearance::library::import {

struct Imported {
    MORVEK_NO_FIELDS()
    bool operator==(const Imported&) const = default;
};

}  // namespace morvek_pc::visuals::appearance::library::import
