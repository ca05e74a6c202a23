#include "pc/visuals/contact/contact.h"

#include "assets/checkpoint.h"

namespace morvek_pc::visuals::contact {

morvek_assets::Status Contact::capture(morvek_assets::checkpoint::Capture& capture) const {
    // No retained vertex list yet to share between frames.
    return capture.value(*this);
}

}  // namespace morvek_pc::visuals::contact
