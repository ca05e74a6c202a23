// A stand-in for ffmpeg in the movie player's tests. Its behaviour comes from
// MORVEK_FAKE_FFMPEG_MODE:
//   "pictures N"   write N 320 x 240 RGBA pictures (picture n filled with
//                  the byte n) without reading its input, then exit 0
//   "exit"         exit 0 at once; "fail": exit with status 1
//   "stall"        neither read nor write, until killed
//   "record PATH"  write its arguments to PATH, one a line, then exit 0
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* mode_text = std::getenv("MORVEK_FAKE_FFMPEG_MODE");
    const std::string mode = mode_text ? mode_text : "exit";
    if (mode.rfind("pictures ", 0) == 0) {
        const long count = std::strtol(mode.c_str() + 9, nullptr, 10);
        std::vector<unsigned char> picture(320 * 240 * 4);
        for (long n = 1; n <= count; ++n) {
            picture.assign(picture.size(), static_cast<unsigned char>(n));
            size_t done = 0;
            while (done < picture.size()) {
                const ssize_t w = write(1, picture.data() + done, picture.size() - done);
                if (w <= 0) return 2;
                done += size_t(w);
            }
        }
        return 0;
    }
    if (mode == "fail") return 1;
    if (mode == "stall") {
        for (;;) pause();
    }
    if (mode.rfind("record ", 0) == 0) {
        FILE* f = std::fopen(mode.c_str() + 7, "w");
        if (!f) return 3;
        for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
        std::fclose(f);
        return 0;
    }
    return 0;
}
