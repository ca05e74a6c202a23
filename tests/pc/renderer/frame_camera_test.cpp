// The per-frame camera record, computed without a GPU.
#include "pc/renderer/frame_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "pc/renderer/camera.h"

namespace {

namespace renderer = morvek_pc::renderer;
namespace settings = morvek_pc::settings;
using settings::weather::WeatherMode;

// A camera with fixed-point rotation, where 4096 stands for one: 3547 / 4096 is about 0.866, the
// cosine of 30 degrees, and 2048 / 4096 is 0.5, its sine.
morvek_core::math::Matrix turned_camera() {
    // About 30 degrees of yaw, placed away from the origin.
    morvek_core::math::Matrix camera;
    camera.rotation = {{{3547, 0, -2048}, {0, 4096, 0}, {2048, 0, 3547}}};
    camera.translation = {-1500, 800, 12000};
    return camera;
}

// The 4:3 aspect differs from that of the 1280 × 720 frame below, so a viewport ratio taken from
// the matrix by mistake would show.
glm::mat4 perspective() { return renderer::game_camera(turned_camera(), 4.0f / 3.0f); }

// An orthographic view-projection: scale and offset on each axis.
glm::mat4 orthographic() {
    // The bottom row stays 0, 0, 0, 1, so clip w is 1 for every point. There is no perspective
    // divide and no point where the view rays meet.
    glm::mat4 m(1.0f);
    m[0][0] = 0.01f;
    m[1][1] = 0.02f;
    m[2][2] = 0.001f;
    m[3] = {0.5f, -0.25f, 0.1f, 1.0f};
    return m;
}

// The inputs of one camera record with plain defaults. A test changes just the fields it is about
// and then calls make.
struct CameraFrame {
    settings::Graphics graphics;
    renderer::Size size{1280, 720};
    bool post = false;
    std::optional<std::pair<float, float>> fog_range;
    std::optional<morvek_pc::visuals::sky::Daylight> daylight;
    float clock = 0.0f;
    bool wet_lighting = false;
    bool gl = false;

    // An unset daylight is passed as a null pointer; a set one points into this struct, which
    // outlives the call. The braces fill the inputs by position, so their order matters.
    renderer::Camera make(const glm::mat4& matrix = perspective()) const {
        return renderer::Camera::make(matrix, {graphics, size, post, fog_range, daylight ? &*daylight : nullptr, clock,
                                               wet_lighting, gl});
    }
};

// Each value is distinct, so a test can tell which field reached the record: `sky` goes to the fog
// colour, `relight` and `day` to the detail vector.
morvek_pc::visuals::sky::Daylight dusk() {
    morvek_pc::visuals::sky::Daylight d;
    d.direction = {0.0f, -0.1f, 0.99f};
    d.day = 0.4f;
    d.sky = {0.3f, 0.2f, 0.1f};
    d.relight = 0.36f;
    return d;
}

// Amount and haze are both above zero, which rain haze requires; with either at zero the rays
// would stay zero.
void rain(settings::Graphics& g) {
    g.weather.mode = WeatherMode::Rain;
    g.weather.amount = 70;
    g.weather.haze = 25;
}

// Checks the record's fields and then the flat float list at fixed offsets, where a field moved on
// one side would shift every value after it.
TEST(FrameCamera, MatrixViewportAndValuesInRecordOrder) {
    CameraFrame frame;
    frame.graphics.anisotropy = 8;
    frame.graphics.magnification = 2;
    frame.clock = 12.5f;
    frame.post = true;
    // Rain makes the rays non-zero, so the comparison of the last sixteen values is not just zeros
    // against zeros.
    rain(frame.graphics);
    const glm::mat4 m = perspective();
    const auto c = frame.make(m);
    EXPECT_EQ(c.matrix, m);
    // Aspect ratio, anisotropy, the post-processing flag and magnification, in that order.
    EXPECT_EQ(c.viewport, glm::vec4(1280.0f / 720.0f, 8.0f, 1.0f, 2.0f));

    const std::vector<float> values = c.values();
    // 16 floats of the matrix, 8 vectors of 4 and 4 ray rows of 4 make 64.
    ASSERT_EQ(values.size(), 64u);
    EXPECT_EQ(values[1], m[0][1]);  // column by column
    EXPECT_EQ(values[12], m[3][0]);
    // These follow the matrix directly. Field f starts at 16 + 4f, so water, field 6, starts at
    // 40, and the rays begin at 48.
    const glm::vec4 fields[] = {c.viewport, c.fog, c.options, c.fog_color, c.detail, c.eye, c.water, c.motion};
    for (size_t f = 0; f < 8; ++f)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(values[16 + 4 * f + i], fields[f][i]) << f << "," << i;
    for (size_t row = 0; row < 4; ++row)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(values[48 + 4 * row + i], c.rays[row][i]) << row << "," << i;
    EXPECT_EQ(values[16 + 4 * 5 + 3], 12.5f);  // eye.w
}

// Covers fog switched off, the default curve in x and y, and the linear range in z and w.
TEST(FrameCamera, RetailAndLinearFog) {
    {
        // The setting wins over a range: with fog off the whole vector is zero even though 100 to
        // 300 is given.
        CameraFrame off;
        off.graphics.fog = false;
        off.fog_range = {{100.0f, 300.0f}};
        EXPECT_EQ(off.make().fog, glm::vec4(0.0f));
    }
    CameraFrame frame;
    const auto retail = frame.make().fog;
    EXPECT_EQ(retail, glm::vec4(-38085.94f, 2.947309f, 0.0f, 0.0f));
    // The shader's clamp(x / depth + y, 0, 1): fog begins near 12,922 and
    // is complete near 19,558.
    auto amount = [&](float depth) { return retail.x / depth + retail.y; };
    // At 12,922.3 the quotient is about −2.9473, which cancels y. At 19,558 it is about −1.9473,
    // which leaves 1.
    EXPECT_NEAR(amount(12922.3f), 0.0f, 1e-4f);
    EXPECT_NEAR(amount(19558.0f), 1.0f, 1e-4f);
    // A distance of 50 halves x, from −38085.94 to −19042.97.
    frame.graphics.fog_distance = 50;
    EXPECT_EQ(frame.make().fog.x, -19042.97f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float start, end, w;
    };
    // w is one over the length of the range, with the length held to at least 1. From 100 to 300
    // gives 1 / 200 = 0.005 and 0 to 2 gives 0.5. A range of half a unit, a reversed one and a NaN
    // end all give 1, so the shader never receives an infinite, negative or NaN scale.
    const Case cases[] = {{100.0f, 300.0f, 0.005f}, {100.0f, 100.5f, 1.0f}, {100.0f, 101.0f, 1.0f},
                          {300.0f, 100.0f, 1.0f},   {100.0f, nan, 1.0f},    {0.0f, 2.0f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        frame.fog_range = {{c.start, c.end}};
        const auto fog = frame.make().fog;
        EXPECT_EQ(fog.z, c.start);
        EXPECT_EQ(fog.w, c.w);
    }
}

// The options hold exposure, textures, shading and the filter, where 0 is neither filter, 1
// bilinear and 2 mipmaps.
TEST(FrameCamera, OptionsFollowSettingsAndPostProcessing) {
    struct Case {
        const char* name;
        bool post;
        uint16_t exposure;
        bool textures, shading, bilinear, mipmaps;
        float viewport_z;
        glm::vec4 options;
    };
    // Exposure is a percentage, so 250 becomes 2.5. With post-processing it stays at 1 here,
    // whatever the setting says. When bilinear and mipmaps are both on, the filter is 2.
    const Case cases[] = {
        {"no post, exposure 100", false, 100, true, true, false, false, 0.0f, {1.0f, 1.0f, 1.0f, 0.0f}},
        {"no post, exposure 250", false, 250, true, true, false, false, 0.0f, {2.5f, 1.0f, 1.0f, 0.0f}},
        {"post, exposure 250", true, 250, true, true, false, false, 1.0f, {1.0f, 1.0f, 1.0f, 0.0f}},
        {"untextured, unshaded, bilinear", false, 100, false, false, true, false, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"mipmaps win over bilinear", false, 40, true, false, true, true, 0.0f, {0.4f, 1.0f, 0.0f, 2.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraFrame frame;
        frame.post = c.post;
        frame.graphics.exposure = c.exposure;
        frame.graphics.textures = c.textures;
        frame.graphics.shading = c.shading;
        frame.graphics.bilinear = c.bilinear;
        frame.graphics.mipmaps = c.mipmaps;
        const auto camera = frame.make();
        EXPECT_EQ(camera.viewport.z, c.viewport_z);
        EXPECT_EQ(camera.options, c.options);
    }
}

// The colour comes from the daylight sample only when the sky is on and a sample exists; otherwise
// the tint setting picks it.
TEST(FrameCamera, FogColourFromDaylightOrTint) {
    struct Case {
        const char* name;
        bool sky, sample, post_enabled;
        uint16_t tint;
        glm::vec3 rgb;
    };
    // Tints 0 and 4 both give black, as does any tint with the post-processing setting off. A sky
    // without a sample falls back to the tint, and a sample is ignored while the sky is off.
    const Case cases[] = {
        {"tint 0", false, false, true, 0, {0.0f, 0.0f, 0.0f}},
        {"tint 1", false, false, true, 1, {0.003f, 0.006f, 0.012f}},
        {"tint 2", false, false, true, 2, {0.015f, 0.009f, 0.006f}},
        {"tint 3", false, false, true, 3, {0.02f, 0.025f, 0.03f}},
        {"tint 4", false, false, true, 4, {0.0f, 0.0f, 0.0f}},
        {"post-processing off", false, false, false, 1, {0.0f, 0.0f, 0.0f}},
        {"sky with a sample", true, true, true, 1, {0.3f, 0.2f, 0.1f}},
        {"sky without a sample", true, false, true, 2, {0.015f, 0.009f, 0.006f}},
        {"sample while the sky is off", false, true, true, 3, {0.02f, 0.025f, 0.03f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraFrame frame;
        frame.graphics.sky.enabled = c.sky;
        if (c.sample) frame.daylight = dusk();
        // This setting decides about the tint, while the frame's own `post` flag below decides
        // about the haze in w. The two are separate inputs, so the case with the setting off still
        // gets a haze of 0.3.
        frame.graphics.post.enabled = c.post_enabled;
        frame.graphics.post.fog_tint = c.tint;
        frame.graphics.post.haze = 30;
        EXPECT_EQ(frame.make().fog_color, glm::vec4(c.rgb, 0.0f));  // haze only with post-processing
        frame.post = true;
        EXPECT_EQ(frame.make().fog_color, glm::vec4(c.rgb, 0.3f));
    }
}

// x is the detail level as it stands and y the strength as a fraction, 75 to 0.75. z and w take
// the daylight's `relight` and `day`, and are zero unless the sky is on and a sample is present.
TEST(FrameCamera, DetailTakesDaylightOnlyWithTheSky) {
    CameraFrame frame;
    frame.graphics.surface_detail = 2;
    frame.graphics.surface_strength = 75;
    frame.daylight = dusk();
    EXPECT_EQ(frame.make().detail, glm::vec4(2.0f, 0.75f, 0.0f, 0.0f));
    frame.graphics.sky.enabled = true;
    EXPECT_EQ(frame.make().detail, glm::vec4(2.0f, 0.75f, 0.36f, 0.4f));
    frame.daylight.reset();
    EXPECT_EQ(frame.make().detail, glm::vec4(2.0f, 0.75f, 0.0f, 0.0f));
}

// Checks the eye of a perspective matrix against the inverted view, and then the substitute used
// for an orthographic one.
TEST(FrameCamera, EyeIsTheCameraPosition) {
    CameraFrame frame;
    frame.clock = 3.25f;
    // The turned camera sits at the world point its view sends to the
    // camera-space origin.
    const glm::dvec4 expected = glm::inverse(glm::dmat4(renderer::view_matrix(turned_camera()))) * glm::dvec4(0, 0, 0, 1);
    const auto eye = frame.make().eye;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye[i], expected[i], 0.05) << i;
    EXPECT_EQ(eye.w, 3.25f);

    // An orthographic matrix has no eye point: the clip origin stands in.
    const auto flat = frame.make(orthographic()).eye;
    EXPECT_NEAR(flat.x, -50.0f, 1e-3f);
    EXPECT_NEAR(flat.y, 12.5f, 1e-3f);
    EXPECT_NEAR(flat.z, -100.0f, 1e-3f);
    EXPECT_EQ(flat.w, 3.25f);
}

// Percentages become fractions and are not limited to one: reflections of 150 give 1.5. Motion
// holds wind, weapon reflections, the rain haze flag and the reflective water flag.
TEST(FrameCamera, WaterAndMotion) {
    CameraFrame frame;
    frame.graphics.water.ripples = 60;
    frame.graphics.water.reflections = 150;
    frame.graphics.water.flow = 100;
    frame.graphics.water.foam = 5;
    frame.graphics.motion.wind = 35;
    frame.graphics.weapon_reflections = 80;
    auto c = frame.make();
    EXPECT_EQ(c.water, glm::vec4(0.6f, 1.5f, 1.0f, 0.05f));
    EXPECT_EQ(c.motion, glm::vec4(0.35f, 0.8f, 0.0f, 0.0f));
    frame.graphics.water.reflective = true;
    c = frame.make();
    EXPECT_EQ(c.motion.w, 1.0f);
}

// The rays are filled when rain haze or wet lighting asks for them and the matrix has perspective.
// Haze itself needs a rain mode, an amount and a haze above zero, and a backend other than OpenGL.
TEST(FrameCamera, RaysOnlyWhenRainHazeOrWetLightingNeedThem) {
    struct Case {
        const char* name;
        WeatherMode mode;
        uint16_t amount, haze;
        bool gl, wet_lighting;
        bool orthographic;
        bool haze_flag, rays;
    };
    // The last two columns differ where one condition holds without the other: wet lighting fills
    // the rays without haze, and an orthographic matrix leaves haze wanted but the rays empty.
    const Case cases[] = {
        {"clear weather", WeatherMode::Clear, 70, 25, false, false, false, false, false},
        {"rain", WeatherMode::Rain, 70, 25, false, false, false, true, true},
        {"rainstorm", WeatherMode::Rainstorm, 70, 25, false, false, false, true, true},
        {"snow", WeatherMode::Snow, 70, 25, false, false, false, false, false},
        {"rain without amount", WeatherMode::Rain, 0, 25, false, false, false, false, false},
        {"rain without haze", WeatherMode::Rain, 70, 0, false, false, false, false, false},
        {"rain on OpenGL", WeatherMode::Rain, 70, 25, true, false, false, false, false},
        {"wet lighting alone", WeatherMode::Clear, 70, 25, false, true, false, false, true},
        {"rain on OpenGL with wet lighting", WeatherMode::Rain, 70, 25, true, true, false, false, true},
        {"rain, orthographic", WeatherMode::Rain, 70, 25, false, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CameraFrame frame;
        frame.graphics.weather.mode = c.mode;
        frame.graphics.weather.amount = c.amount;
        frame.graphics.weather.haze = c.haze;
        frame.gl = c.gl;
        frame.wet_lighting = c.wet_lighting;
        // rain_haze looks at the settings and the backend alone, so it still says yes for the
        // orthographic case.
        EXPECT_EQ(renderer::rain_haze(frame.graphics, frame.gl), c.haze_flag);
        const auto camera = frame.make(c.orthographic ? orthographic() : perspective());
        EXPECT_EQ(camera.rays_valid(), c.rays);
        // Rays that are not valid must be all zero and not hold leftovers of a failed calculation.
        if (!c.rays) {
            for (const auto& row : camera.rays) EXPECT_EQ(row, glm::vec4(0.0f));
        }
        // The flag in the record needs valid rays as well as the haze, so the orthographic case
        // gets 0 although rain_haze is true.
        EXPECT_EQ(camera.motion.z, c.haze_flag && c.rays ? 1.0f : 0.0f);
    }
}

// Projects known points and rebuilds them from clip position and depth, as x and y after the
// divide and clip w as the depth. Row 0 is the ray through the centre of the screen, rows 1 and 2
// its change along x and y, and row 3 the origin.
TEST(FrameCamera, RaysRebuildWorldPositionsFromDepth) {
    CameraFrame frame;
    rain(frame.graphics);
    const glm::mat4 m = perspective();
    const auto c = frame.make(m);
    ASSERT_TRUE(c.rays_valid());
    for (const auto& row : c.rays) EXPECT_EQ(row.w, 0.0f);
    const glm::vec3 origin(c.rays[3]);
    const glm::vec3 points[] = {{0.0f, 0.0f, 0.0f},        {250.0f, -40.0f, 900.0f}, {-3000.0f, 600.0f, 20000.0f},
                                {-8000.0f, -2000.0f, 40000.0f}, {1500.0f, -800.0f, -11000.0f}};
    for (const auto& p : points) {
        const glm::vec4 clip = m * glm::vec4(p, 1.0f);
        // Behind the camera w is negative and at its plane zero, where the divide below would have
        // no meaning.
        ASSERT_GT(clip.w, 0.0f);  // in front of the camera
        const float x = clip.x / clip.w, y = clip.y / clip.w, depth = clip.w;
        const glm::vec3 rebuilt =
            origin + (glm::vec3(c.rays[0]) + glm::vec3(c.rays[1]) * x + glm::vec3(c.rays[2]) * y) * depth;
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y << "," << p.z);
        // Float error grows with distance, so the tolerance does too: a point 20,000 units away
        // may be off by 2 units. The floor of 1 keeps the tolerance from vanishing close to the
        // origin of the rays.
        const float scale = std::max(1.0f, glm::length(p - origin));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rebuilt[i], p[i], scale * 1e-4f) << i;
    }
    // The rays and the eye must agree on where the camera is.
    EXPECT_NEAR(glm::length(origin - glm::vec3(c.eye)), 0.0f, 0.05f);
}

TEST(FrameCamera, RaysZeroWhenTheyWouldNotFitAFloat) {
    // A shrunken view placed 10^38 units out puts the eye about 10^41 units
    // away: finite in double precision, not in a float.
    morvek_core::math::Matrix flip;
    flip.rotation = {{{4096, 0, 0}, {0, -4096, 0}, {0, 0, -4096}}};
    glm::mat4 view(1.0f);
    view[0][0] = 1e-3f;
    view[1][1] = -1e-3f;
    view[2][2] = -1e-3f;
    // 10^38 still fits a float, whose limit is about 3.4 × 10^38, so the matrix passed in is
    // finite. The eye solves 0.001x + 10^38 = 0, and it is that result which overflows.
    view[3][0] = 1e38f;
    CameraFrame frame;
    // With rain on the rays are wanted, so their absence below comes from the range check and not
    // from the settings.
    rain(frame.graphics);
    const auto c = frame.make(renderer::game_camera(flip, 1.0f) * view);
    EXPECT_FALSE(c.rays_valid());
    // Without rays the haze must be switched off too, although the weather asks for it.
    EXPECT_EQ(c.motion.z, 0.0f);
}

}  // namespace
