
struct Region {
    uvec4 area;
    uint face;
};
layout(std140, binding = @block(0, 0)) uniform Regions { Region regions[LAYERS]; };
layout(binding = @unit(0, 1)) uniform sampler2DArray source;
layout(binding = IMAGE_UNIT, rg32f) writeonly uniform image2DArray target;
layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;
