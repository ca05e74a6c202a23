/*
 * Turns one pad mask per update into run-length text lines. push counts equal masks in the pending
 * run, write_run formats that run into the Writer's buffer, and flush passes the buffer on to the
 * file. A Recorder has to come from create, which opens the file and writes the header before the
 * first run.
 */
#include "pc/recording/recorder.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "assets/format.h"
#include "assets/os_error.h"

namespace morvek_pc::recording {

namespace fs = std::filesystem;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::os_fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

// No line covers more updates than this, and the file is handed the text
// at least this often.
constexpr uint32_t kRunLimit = 30;

// No language counts as English, and so does a value outside the four cases.
std::string_view language_word(const std::optional<morvek_assets::script::Language>& language) {
    using morvek_assets::script::Language;
    switch (language.value_or(Language::English)) {
        case Language::English: return "english";
        case Language::French: return "french";
        case Language::Italian: return "italian";
        case Language::Japanese: return "japanese";
    }
    return "english";
}

// Decimal digits of a 128-bit count.
std::string decimal(unsigned __int128 value) {
    std::string digits;
    // The loop runs at least once, so 0 gives "0" and not an empty string.
    do {
        digits.insert(digits.begin(), char('0' + int(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

// The wall clock as nanoseconds since 1 January 1970 UTC.
Result<unsigned __int128> clock_nanoseconds() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return os_fail(errno);
    if (now.tv_sec < 0) return fail("System time is before 1 January 1970");
    // The seconds are widened before the multiplication, so the product is not held to 64 bits.
    return (unsigned __int128)(uint64_t(now.tv_sec)) * 1'000'000'000u + uint64_t(now.tv_nsec);
}

}  // namespace

// With 8000 bytes held, a text of 300 would pass 8192, so the held bytes go out first and the text
// is then buffered. If that flush fails, the new text is not added.
Status Writer::write(std::string_view text) {
    if (buffer_.size() + text.size() > kCapacity) MORVEK_TRY(flush());
    if (text.size() >= kCapacity) {
        buffer_.append(text);
        return flush();
    }
    buffer_.append(text);
    return {};
}

Status Writer::flush() {
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(file_.get(), buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before the erase, which might change errno. The erase drops what the file
            // took, so a later flush resumes at the first unwritten byte.
            const int error = errno;
            buffer_.erase(0, done);
            return os_fail(error);
        }
        done += size_t(n);
    }
    buffer_.clear();
    return {};
}

std::string header_text(const Start& start) {
    const session::Options& o = start.options;
    std::string text(kFormatLine);
    text += "\n# options --character ";
    text += o.character == 0 ? "vendaryo" : "quira";
    // Zero is written as a word: mission 0 as "training", layout 0 as "random".
    text += " --mission " + (o.mission == 0 ? std::string("training") : std::to_string(o.mission));
    text += " --layout " + (o.layout == 0 ? std::string("random") : std::to_string(o.layout));
    text += " --difficulty " + std::string(morvek_core::ai::lower_name(o.difficulty));
    text += " --language " + std::string(language_word(o.language));
    text += "\n# seed " + std::to_string(start.seed) + "\n# inventory";
    for (const uint8_t count : start.inventory) text += " " + std::to_string(count);
    text += "\n";
    return text;
}

Result<Recorder> Recorder::create(const fs::path& folder, const Start& start) {
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) return fail(folder.string() + ": " + made.message());
    return detail::create_at(folder, start, MORVEK_TRY(clock_nanoseconds()));
}

Result<Recorder> detail::create_at(const fs::path& folder, const Start& start, unsigned __int128 nanoseconds) {
    const fs::path path =
        folder / format("mission{}-{}-{}.inputs", start.options.mission, decimal(nanoseconds), uint64_t(getpid()));
    // O_EXCL makes the open fail when the name is already in use.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return os_fail(errno, path.string() + ": ");
    Recorder recorder;
    recorder.writer = Writer(process::Descriptor(fd));
    MORVEK_TRY(recorder.writer.write(header_text(start)));
    MORVEK_TRY(recorder.writer.flush());
    std::fprintf(stderr, "Recording: %s\n", path.c_str());
    std::fflush(stderr);
    return recorder;
}

// Pads 0010, 0010, 0040 and then a flush give the lines "2 0010" and "1 0040".
Status Recorder::push(uint16_t pad) {
    if (run && run->mask == pad) {
        ++run->count;
    } else {
        MORVEK_TRY(write_run());
        run = Run{1, pad};
    }
    // ticks counts pushes, not runs, and the flush ends the pending run. A mask held for 75
    // updates from a fresh start thus becomes lines of 30, 30 and, at the next flush, 15.
    if (++ticks >= kRunLimit) MORVEK_TRY(flush());
    return {};
}

Status Recorder::write_run() {
    // Emptied before the write, so a failed write cannot lead to the same run being written twice.
    const std::optional<Run> taken = std::exchange(run, std::nullopt);
    if (!taken) return {};
    return writer.write(format("{} {:04x}\n", taken->count, taken->mask));
}

Status Recorder::flush() {
    MORVEK_TRY(write_run());
    MORVEK_TRY(writer.flush());
    // Reached only on success; after a failure the count stays up and the next push past the limit
    // tries again.
    ticks = 0;
    return {};
}

Status Recorder::finish() {
    // The status is kept while the file is closed, so a failed flush still closes it.
    const Status flushed = flush();
    writer.close();
    return flushed;
}

}  // namespace morvek_pc::recording
