// The material table in its two forms.
#include "pc/renderer/materials/data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/gpu_device.h"
#include "tests/support/gpu_target.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace data = morvek_pc::renderer::materials::data;
namespace recording = morvek_pc::gpu::recording;
using ::testing::HasSubstr;
using ::testing::Not;

// The index goes into the first, the second and the last mip field, so that records swapped,
// shifted or cut short no longer compare equal.
std::vector<data::Material> records(size_t count) {
    std::vector<data::Material> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i].source = {float(i), 2, 3, 4};
        out[i].info = {uint32_t(i), 5, 6, 7};
        out[i].mips[12] = {float(i), 0, 0, 1};
    }
    return out;
}

TEST(MaterialData, CapacityIsAPowerOfTwoOfAtLeast64WithinTheLimit) {
    morvek_test::RecordingDevice storage;
    morvek_test::RecordingDevice texture(morvek_test::downlevel_report());
    auto small = morvek_test::default_report();
    // Room for 100 records of 272 bytes and 5 bytes more; the incomplete record must not count.
    small.limits.max_storage_buffer_binding_size = 100 * 272 + 5;
    morvek_test::RecordingDevice capped(small);
    struct Case {
        const morvek_test::RecordingDevice* device;
        size_t count;
        uint32_t capacity;
    };
    // Capacities double from 64 until the count fits: 65 gives 128 and 200 gives 256. On the
    // capped device 65 would also give 128, but the limit cuts it to 100, which is no power of two
    // and still holds the records.
    const Case cases[] = {
        {&storage, 1, 64}, {&storage, 64, 64}, {&storage, 65, 128}, {&storage, 200, 256},
        {&texture, 1, 64}, {&texture, 200, 256}, {&capped, 65, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto table = data::Data::create(c.device->device, c.device->device.queue(), records(c.count));
        EXPECT_EQ(table.capacity(), c.capacity);
    }
    EXPECT_EQ(data::Data::limit(capped.device), 100u);
    // In the texture form a record is one row, so the greatest texture height bounds the number of
    // records.
    EXPECT_EQ(data::Data::limit(texture.device), texture.device.limits().max_texture_dimension_2d);
}

// The storage form wherever there are storage buffers, except on a
// software GL rasteriser, which reads them one pixel at a time.
TEST(MaterialData, TheFormFollowsTheDevice) {
    auto software_gl = morvek_test::default_report();
    // Just the backend is changed here, so this case leans on the default report describing a
    // device that is not a GPU. The next report differs from it in the device type alone.
    software_gl.info.backend = gpu::Backend::Gl;
    auto hardware_gl = software_gl;
    hardware_gl.info.device_type = gpu::DeviceType::DiscreteGpu;
    auto software_vulkan = morvek_test::default_report();
    software_vulkan.info.device_type = gpu::DeviceType::Cpu;
    software_vulkan.info.backend = gpu::Backend::Vulkan;
    struct Case {
        const char* name;
        gpu::AdapterReport report;
        bool storage;
    };
    const Case cases[] = {
        {"software GL", software_gl, false},
        {"GL on a GPU", hardware_gl, true},
        {"software Vulkan", software_vulkan, true},
        {"no storage buffers", morvek_test::downlevel_report(), false},
    };
    // The choice of form, the table and the shader text are asked separately, as all three must
    // agree: shader text that reads a buffer cannot work with a table kept in a texture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        morvek_test::RecordingDevice r(c.report);
        EXPECT_EQ(data::storage_form(r.device), c.storage);
        const auto table = data::Data::create(r.device, r.device.queue(), records(1));
        EXPECT_EQ(table.buffer() != nullptr, c.storage);
        EXPECT_EQ(data::shader(r.device).find("Material materials[];") != std::string::npos, c.storage);
    }
}

TEST(MaterialData, StorageFormIsTheRecordsBackToBack) {
    morvek_test::RecordingDevice r;
    const auto written = records(3);
    const auto table = data::Data::create(r.device, r.device.queue(), written);
    ASSERT_NE(table.buffer(), nullptr);
    EXPECT_EQ(table.buffer()->label(), "Material source regions and mip rectangles");
    EXPECT_EQ(table.buffer()->usage(), gpu::BufferUsage::Storage | gpu::BufferUsage::CopyDst);
    const auto bytes = recording::contents(*table.buffer());
    // The buffer has the size of the full capacity, 64 records, though three are written. The
    // remaining 61 must be zero, which is what an empty material looks like.
    ASSERT_EQ(bytes.size(), 64u * 272);
    // The records are compared byte for byte, so the layout in memory is the layout the shader
    // reads, with no conversion in between.
    EXPECT_EQ(std::memcmp(bytes.data(), written.data(), 3 * 272), 0);
    EXPECT_TRUE(std::all_of(bytes.begin() + 3 * 272, bytes.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::holds_alternative<gpu::BufferBindingLayout>(data::binding_type(r.device)));
}

TEST(MaterialData, TextureFormWritesExactlyTheRowsOfTheRecords) {
    morvek_test::RecordingDevice r(morvek_test::downlevel_report());
    const auto table = data::Data::create(r.device, r.device.queue(), records(1));
    ASSERT_NE(table.texture(), nullptr);
    EXPECT_EQ(table.texture()->label(), "Material metadata");
    EXPECT_EQ(table.texture()->format(), gpu::TextureFormat::Rgba32Uint);
    // A texel holds four 32-bit values, 16 bytes, and a record has 272, hence 17 texels. Source,
    // info, 13 mip rectangles, emission and relief make up these 17.
    EXPECT_EQ(table.texture()->size().width, 17u);
    EXPECT_EQ(table.texture()->size().height, 64u);
    // An own copy of the bytes, taken before the write, so that the later contents have something
    // unchanged to be compared with.
    const auto before = std::vector<uint8_t>(recording::contents(*table.texture()).begin(),
                                             recording::contents(*table.texture()).end());
    data::Material fifth;
    // Every mip rectangle is filled, as a write that stops before the end of the row would
    // otherwise go unnoticed among zeros.
    for (size_t c = 0; c < 13; ++c) fifth.mips[c] = {1, 2, 3, float(c)};
    fifth.info = {9, 8, 7, 6};
    // The record goes to row 5 of a table created with one record. Writing past the records first
    // given is allowed within the capacity of 64.
    table.write(r.device.queue(), 5, std::span(&fifth, 1));
    const auto after = recording::contents(*table.texture());
    constexpr size_t kRow = 17 * 16;
    for (size_t row = 0; row < 64; ++row) {
        const bool same = std::memcmp(after.data() + row * kRow, before.data() + row * kRow, kRow) == 0;
        // Row 5 must differ and the 63 others must not. A write with a wrong row or height would
        // break one side or the other.
        EXPECT_EQ(same, row != 5) << "row " << row;
    }
    EXPECT_EQ(std::memcmp(after.data() + 5 * kRow, &fifth, kRow), 0);
    const auto type = data::binding_type(r.device);
    ASSERT_TRUE(std::holds_alternative<gpu::TextureBindingLayout>(type));
    // The texture is read as unsigned integers, so the bits of the floats arrive unaltered and the
    // shader turns them back itself.
    EXPECT_EQ(std::get<gpu::TextureBindingLayout>(type).sample_type, gpu::TextureSampleType::Uint);
    EXPECT_TRUE(std::holds_alternative<gpu::TextureView>(table.resource()));
}

// Each text must hold its own storage and no trace of the other's, while both offer the same
// accessors. Shader code that goes through the accessors therefore needs no knowledge of the form.
TEST(MaterialData, ShaderTextFollowsTheForm) {
    morvek_test::RecordingDevice storage;
    morvek_test::RecordingDevice texture(morvek_test::downlevel_report());
    const auto buffer_text = data::shader(storage.device);
    EXPECT_THAT(buffer_text, HasSubstr("Material materials[];"));
    EXPECT_THAT(buffer_text, Not(HasSubstr("material_data")));
    const auto texture_text = data::shader(texture.device);
    EXPECT_THAT(texture_text, HasSubstr("usampler2D material_data"));
    EXPECT_THAT(texture_text, HasSubstr("uintBitsToFloat"));
    EXPECT_THAT(texture_text, Not(HasSubstr("materials")));
    for (const auto& text : {buffer_text, texture_text})
        for (const char* accessor : {"material_source(", "material_info(", "material_emissive(", "material_relief(",
                                     "material_rect(", "material_count("})
            EXPECT_THAT(text, HasSubstr(accessor));
}

class GlMaterialData : public morvek_test::DownlevelGlTest {};

// GL gives no zeros by itself; the layer must, so that unwritten rows read
// as empty materials.
TEST_F(GlMaterialData, RowsPastTheRecordsReadZero) {
    // Two records in a table of 64 rows leave 62 rows that no write has touched.
    const auto written = records(2);
    const auto table = data::Data::create(device(), device().queue(), written);
    ASSERT_NE(table.texture(), nullptr);
    // The table is read back by drawing, which shows the values as a shader receives them; the 272
    // bytes of a row are those of one record.
    const auto pixels = morvek_test::read_by_drawing(device(), *table.texture());
    ASSERT_EQ(pixels.bytes.size(), 64u * 272);
    EXPECT_EQ(std::memcmp(pixels.bytes.data(), written.data(), 2 * 272), 0);
    EXPECT_TRUE(std::all_of(pixels.bytes.begin() + 2 * 272, pixels.bytes.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
