/*
 * Builds one fixed contact state by hand. The particles get numbers derived from their index, and
 * the other records get literals, so a record that is dropped or swapped with its neighbour shows
 * up when two states are compared.
 */
#include "tests/support/contact_state.h"

#include <memory>
#include <vector>

namespace morvek_test {

using namespace morvek_pc::visuals::contact;

Contact busy_contact() {
    Contact c;
    c.last_tick = 41;
    c.seed = 0xC0FFEE01;
    // Runs from 0 to Spark inclusive, one particle for each value. A kind numbered above Spark
    // would get no particle here.
    for (uint8_t k = 0; k <= uint8_t(ParticleKind::Spark); ++k) {
        Particle p;
        p.kind = ParticleKind(k);
        p.position = {float(k), -20.0f, 3.5f};
        p.previous = {float(k), -21.0f, 3.5f};
        p.velocity = {0.25f, 1.5f, -0.75f};
        p.colour = {0.6f, 0.76f, 0.86f};
        p.size = 4.0f + k;
        p.age = 0.1f * k;
        p.life = 1.5f;
        p.spin = 2.0f;
        // Set on particle 1 alone, so the other particles carry the default rest value.
        if (k == 1) p.rest = Point{0, -1, 0};
        p.origin = {float(k), -40.0f, 3.5f};
        c.particles.push_back(p);
    }
    c.ripples.push_back({{10, 0, 20}, 0.5f, 1.25f});
    morvek_pc::render_mesh::Vertex v;
    v.flags = morvek_pc::render_mesh::WET_CONTACT;
    v.normal = {0, -1, 0};
    v.opacity = 0.5f;
    // Three copies share the flags, normal and opacity. Moving corners 1 and 2 turns them into a
    // triangle with 90-unit legs along x and z.
    std::vector<morvek_pc::render_mesh::Vertex> patch(3, v);
    patch[1].position = {90, 0, 0};
    patch[2].position = {0, 0, 90};
    c.wet_marks.push_back({std::make_shared<const std::vector<morvek_pc::render_mesh::Vertex>>(patch), 2.0f});
    c.flashes.push_back({{5, -6, 7}, 0.1f});
    c.splash_slots[3] = {100, 0, 200};
    c.grapple_slots[7] = 1;
    c.clash_slots[12] = 9;
    c.steps.actors[2] = steps::Previous{{1, 2, 3}, 250.0f, true, 30.0f, true};
    c.canopies.push_back({{-50, -400, -50}, {50, -100, 50}, {0.9f, 0.5f, 0.6f}, true});
    return c;
}

}  // namespace morvek_test
