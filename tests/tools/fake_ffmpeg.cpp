// A stand-in for ffmpeg in the movie player's tests. Its behaviour comes from
// MORVEK_FAKE_FFMPEG_MODE:
//   "pictures N"   write N 320 x 240 RGBA pictures (picture n filled with
//                  the byte n) without reading its input, then exit 0
//   "exit"         exit 0 at once; "fail": exit with status 1
//   "stall"        neither read nor write, until killed
//   "record PATH"  write its arguments to PATH, one a line, then exit 0
// and, as the video export's encoder and muxer (told apart by the encoder's
// "pipe:0" input; every run appends its arguments and a line "--" to
// MORVEK_FAKE_FFMPEG_RECORD when that is set):
//   "encode"       copy the input, to its end, to the output (the last
//                  argument, after "file:"); mux by copying the first input
//                  to the output; a run of several outputs, each after a
//                  "-y" (the web export's), copies to each the input its
//                  last "-map N:..." names
//   "encode-fail"  read the input to its end, write a log line, exit 1
//   "encode-quit"  write a log line and exit at once, reading nothing
//   "mux-fail"     encode as "encode"; the mux writes an error and exits 1
//   "discard"      read the input to its end and keep nothing (benchmarks)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string file_path(const std::string& argument) {
    return argument.rfind("file:", 0) == 0 ? argument.substr(5) : argument;
}

int video_export(const std::string& mode, const std::vector<std::string>& args) {
    if (const char* record = std::getenv("MORVEK_FAKE_FFMPEG_RECORD")) {
        std::ofstream out(record, std::ios::app);
        for (const std::string& a : args) out << a << '\n';
        out << "--\n";
    }
    bool encoder = false;
    for (const std::string& a : args) encoder |= a == "pipe:0";
    bool several = false;
    for (const std::string& a : args) several |= a == "-y";
    if (!encoder && several) {
        std::vector<std::string> inputs;
        size_t mapped = 0;
        bool copied = true;
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "-i") inputs.push_back(file_path(args[i + 1]));
            if (args[i] == "-map") mapped = std::strtoul(args[i + 1].c_str(), nullptr, 10);
            if (args[i] == "-y" && mode != "encode-fail" && mapped < inputs.size()) {
                std::ifstream in(inputs[mapped], std::ios::binary);
                std::ofstream out(file_path(args[i + 1]), std::ios::binary);
                out << in.rdbuf();
                copied = copied && in && out;
            }
        }
        if (mode == "encode-fail") {
            std::fputs("libopus refused the samples\n", stderr);
            return 1;
        }
        return copied ? 0 : 4;
    }
    if (!encoder) {
        if (mode == "mux-fail") {
            std::fputs("mux broke\n", stderr);
            return 1;
        }
        std::string first;
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "-i") {
                first = file_path(args[i + 1]);
                break;
            }
        std::ifstream in(first, std::ios::binary);
        std::ofstream out(file_path(args.back()), std::ios::binary);
        out << in.rdbuf();
        return in && out ? 0 : 4;
    }
    if (mode == "discard") {
        char buffer[65536];
        while (read(0, buffer, sizeof buffer) > 0) {
        }
        return 0;
    }
    if (mode == "encode-quit") {
        std::fputs("encoder stopped reading\n", stderr);
        return 0;
    }
    std::ofstream out(file_path(args.back()), std::ios::binary);
    char buffer[65536];
    for (ssize_t n; (n = read(0, buffer, sizeof buffer)) > 0;) out.write(buffer, n);
    if (mode == "encode-fail") {
        std::fputs("x264 refused the frames\n", stderr);
        return 1;
    }
    return out ? 0 : 4;
}

}  // namespace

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
    if (mode == "encode" || mode == "encode-fail" || mode == "encode-quit" || mode == "mux-fail" ||
        mode == "discard")
        return video_export(mode, std::vector<std::string>(argv + 1, argv + argc));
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
