// A contact-layer state holding one of every record kind, for round trips
// of the layer and of the states that carry it:
//
//     const Contact busy = morvek_test::busy_contact();
#pragma once

#include "pc/visuals/contact/contact.h"

namespace morvek_test {

morvek_pc::visuals::contact::Contact busy_contact();

}  // namespace morvek_test
