// Dropping the top-level functions a stage's `main` cannot reach. The pass
// reads GLSL only as far as it must: comments, preprocessor lines, and at
// the top level declarations (up to their `;`) and function definitions (a
// header `type name(…)` then a braced body). A function's references are the
// names it calls, each followed by `(` (GLSL names a function nowhere else),
// or every identifier of its body where a function-like macro could hide a
// call. The functions of one name are kept or dropped together, so overload
// resolution never changes. Whatever it is unsure of it keeps: identifiers
// of declarations and preprocessor lines are always reached, and a stage it
// cannot read whole is left as it is.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/sha256.h"
#include "pc/gpu/gpu.h"

namespace morvek_pc::gpu {

namespace {

// GLSL's characters are ASCII; no locale decides them. One table, as the
// pass looks at every character of a module once per link.
constexpr uint8_t kDigit = 1, kLetter = 2;
constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> out{};
    for (int c = '0'; c <= '9'; ++c) out[size_t(c)] = kDigit;
    for (int c = 'a'; c <= 'z'; ++c) out[size_t(c)] = kLetter;
    for (int c = 'A'; c <= 'Z'; ++c) out[size_t(c)] = kLetter;
    out['_'] = kLetter;
    return out;
}();
inline bool is_digit(char c) { return kClasses[uint8_t(c)] == kDigit; }
inline bool identifier_start(char c) { return kClasses[uint8_t(c)] == kLetter; }
inline bool identifier_char(char c) { return kClasses[uint8_t(c)] != 0; }

constexpr uint32_t kNone = UINT32_MAX;

// Each name of the texts numbered once (views into the texts, which outlive
// the pass). A driver links a module's programs one by one, and the pass
// runs before each link, so it keeps its allocations few.
class Names {
public:
    uint32_t id(std::string_view name) {
        if ((names_.size() + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        for (size_t at = std::hash<std::string_view>{}(name) & mask;; at = (at + 1) & mask) {
            if (slots_[at] == kNone) {
                slots_[at] = uint32_t(names_.size());
                names_.push_back(name);
                return slots_[at];
            }
            if (names_[slots_[at]] == name) return slots_[at];
        }
    }
    size_t size() const { return names_.size(); }
    void clear() {
        names_.clear();
        std::fill(slots_.begin(), slots_.end(), kNone);
    }

private:
    void grow() {
        slots_.assign(std::max<size_t>(1024, slots_.size() * 2), kNone);
        const size_t mask = slots_.size() - 1;
        for (uint32_t n = 0; n < names_.size(); ++n) {
            size_t at = std::hash<std::string_view>{}(names_[n]) & mask;
            while (slots_[at] != kNone) at = (at + 1) & mask;
            slots_[at] = n;
        }
    }

    std::vector<std::string_view> names_;
    std::vector<uint32_t> slots_;
};

// A top-level piece of one text: [begin, end) from its first token to its
// closing `}` or `;`.
struct Item {
    size_t text = 0;
    size_t begin = 0;
    size_t end = 0;
    uint32_t function = kNone;  // the name of a definition or prototype
    // Ranges of the pass's lists: every name of the item (with repeats), and
    // the names followed by `(`.
    size_t names_begin = 0, names_end = 0;
    size_t calls_begin = 0, calls_end = 0;
};

struct Token {
    std::string_view text;
    size_t at = 0;
    char mark = 0;  // the character of a punctuation token, else 0
};

// What the reading of all texts gathers, with the reader's scratch. Kept
// from call to call (per thread) with its capacity.
struct Pass {
    Names names;
    std::vector<Item> items;
    std::vector<uint32_t> refs;    // the items' names
    std::vector<uint32_t> calls;   // the items' called names
    std::vector<uint32_t> always;  // reached whatever `main` calls
    bool macro_calls = false;      // a function-like macro could hide a call
    std::vector<Token> pending;    // the tokens of the item under way

    void clear() {
        names.clear();
        items.clear();
        refs.clear();
        calls.clear();
        always.clear();
        macro_calls = false;
        pending.clear();
    }
};

class Reader {
public:
    Reader(std::string_view text, size_t index, Pass& pass) : text_(text), index_(index), pass_(pass) {}

    // False where the text is not in the shape the pass reads.
    // Sets `macro_calls` where a function-like macro could call a function
    // whose name stands without its `(`.
    bool read() {
        size_t i = 0;
        bool line_start = true;
        while (i < text_.size()) {
            const char c = text_[i];
            if (c == '\n') {
                line_start = true;
                ++i;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++i;
                continue;
            }
            if (c == '/' && i + 1 < text_.size() && text_[i + 1] == '/') {
                i = line_end(i);
                continue;
            }
            if (c == '/' && i + 1 < text_.size() && text_[i + 1] == '*') {
                const size_t close = text_.find("*/", i + 2);
                if (close == std::string_view::npos) return false;
                i = close + 2;
                continue;
            }
            if (c == '#') {
                if (!line_start) return false;
                const size_t end = directive_end(i);
                if (!directive(text_.substr(i, end - i))) return false;
                i = end;
                continue;
            }
            line_start = false;
            if (identifier_start(c)) {
                size_t end = i;
                while (end < text_.size() && identifier_char(text_[end])) ++end;
                token({text_.substr(i, end - i), i});
                i = end;
                continue;
            }
            if (is_digit(c)) {
                size_t end = i;
                while (end < text_.size() && (identifier_char(text_[end]) || text_[end] == '.')) ++end;
                token({text_.substr(i, end - i), i});
                i = end;
                continue;
            }
            // GLSL has no strings or character literals; anything outside
            // its punctuation is not read.
            static constexpr std::string_view kPunctuation = "{}()[];,.=+-*/%<>!&|^~?:";
            if (kPunctuation.find(c) == std::string_view::npos) return false;
            if (!token({text_.substr(i, 1), i, c})) return false;
            ++i;
        }
        if (braces_ != 0 || parens_ != 0 || !pending_.empty() || !groups_.empty()) return false;
        return true;
    }

private:
    // Where a position in the text stands, as a conditional's lines see it:
    // between top-level items, or inside the item under way at given depths.
    struct Place {
        bool between = true;
        size_t item = 0;
        int braces = 0;
        int parens = 0;
        bool operator==(const Place&) const = default;
    };

    size_t line_end(size_t i) const {
        const size_t end = text_.find('\n', i);
        return end == std::string_view::npos ? text_.size() : end;
    }

    // A directive runs to the end of its line, on across lines that end in
    // a backslash.
    size_t directive_end(size_t i) const {
        size_t end = line_end(i);
        while (end < text_.size() && end > i && text_[end - 1] == '\\') end = line_end(end + 1);
        return end;
    }

    Place place() const {
        if (braces_ == 0 && parens_ == 0 && pending_.empty()) return {};
        return {false, pass_.items.size(), braces_, parens_};
    }

    // Every identifier of a directive is reached. A conditional's lines must
    // all stand between items, or all inside one item at one depth; any
    // other directive inside an item keeps the item.
    bool directive(std::string_view line) {
        if (line.find("##") != std::string_view::npos) return false;
        const size_t comment = line.find("//");
        const std::string_view code = line.substr(0, comment);
        size_t i = 0;
        while (i < code.size()) {
            if (!identifier_start(code[i]) && !is_digit(code[i])) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < code.size() && identifier_char(code[end])) ++end;
            if (identifier_start(code[i])) pass_.always.push_back(pass_.names.id(code.substr(i, end - i)));
            i = end;
        }
        size_t word = 1;
        while (word < code.size() && (code[word] == ' ' || code[word] == '\t')) ++word;
        size_t word_end = word;
        while (word_end < code.size() && identifier_char(code[word_end])) ++word_end;
        const std::string_view name = code.substr(word, word_end - word);
        if (name == "define") {
            size_t macro = word_end;
            while (macro < code.size() && (code[macro] == ' ' || code[macro] == '\t')) ++macro;
            while (macro < code.size() && identifier_char(code[macro])) ++macro;
            if (macro < code.size() && code[macro] == '(') pass_.macro_calls = true;
        }
        const Place here = place();
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            groups_.push_back(here);
        } else if (name == "elif" || name == "else" || name == "endif") {
            if (groups_.empty() || !(groups_.back() == here)) return false;
            if (name == "endif") groups_.pop_back();
        } else if (!here.between) {
            keep_ = true;
        }
        return true;
    }

    bool token(Token t) {
        if (t.mark == '(') ++parens_;
        if (t.mark == ')' && --parens_ < 0) return false;
        if (pending_.empty()) begin_ = t.at;
        pending_.push_back(t);
        if (t.mark == '{') {
            if (braces_ == 0 && header_ == 0) header_ = pending_.size();
            ++braces_;
        } else if (t.mark == '}') {
            if (--braces_ < 0) return false;
            // A body after `)` ends its item; a struct or block runs on to
            // its `;`.
            if (braces_ == 0 && header_ >= 2 && pending_[header_ - 2].mark == ')')
                finish(t.at + 1, function_name(header_ - 1));
        } else if (t.mark == ']' && braces_ == 0 && pending_.size() >= 2 && pending_[pending_.size() - 2].mark == '[') {
            unsized_ = true;
        } else if (t.mark == '=' && braces_ == 0 && parens_ == 0) {
            initialised_ = true;
        } else if (t.mark == ';' && braces_ == 0 && parens_ == 0) {
            // A global array sized by its uses could change size with the
            // functions that index it.
            if (unsized_ && !initialised_) return false;
            finish(t.at + 1, header_ == 0 ? function_name(pending_.size() - 1) : std::string_view());
        }
        return true;
    }

    // The name of `type name(…)` ending just before pending token `close`
    // (a body's `{` or a prototype's `;`), or empty where the tokens before
    // it are not that shape.
    std::string_view function_name(size_t close) const {
        if (close < 4 || pending_[close - 1].mark != ')') return {};
        int depth = 0;
        size_t open = close - 1;
        for (;; --open) {
            if (pending_[open].mark == ')') ++depth;
            if (pending_[open].mark == '(' && --depth == 0) break;
            if (open == 0) return {};
        }
        if (open < 2 || !identifier_start(pending_[open - 1].text[0])) return {};
        for (size_t k = 0; k + 1 < open; ++k) {
            const Token& s = pending_[k];
            if (!identifier_start(s.text[0]) && !is_digit(s.text[0]) && s.mark != '[' && s.mark != ']')
                return {};
        }
        for (size_t k = open; k < close; ++k)
            if (pending_[k].mark == '=') return {};
        return pending_[open - 1].text;
    }

    void finish(size_t end, std::string_view function) {
        Item item{index_, begin_, end};
        if (!keep_ && !function.empty()) item.function = pass_.names.id(function);
        item.names_begin = pass_.refs.size();
        item.calls_begin = pass_.calls.size();
        for (size_t k = 0; k < pending_.size(); ++k) {
            if (!identifier_start(pending_[k].text[0])) continue;
            const uint32_t name = pass_.names.id(pending_[k].text);
            pass_.refs.push_back(name);
            if (k + 1 < pending_.size() && pending_[k + 1].mark == '(') pass_.calls.push_back(name);
        }
        item.names_end = pass_.refs.size();
        item.calls_end = pass_.calls.size();
        pass_.items.push_back(item);
        pending_.clear();
        header_ = 0;
        keep_ = false;
        unsized_ = false;
        initialised_ = false;
    }

    std::string_view text_;
    size_t index_;
    Pass& pass_;
    std::vector<Token>& pending_ = pass_.pending;
    std::vector<Place> groups_;
    size_t begin_ = 0;
    size_t header_ = 0;  // 1 + the position of the item's first top-level `{`
    int braces_ = 0;
    int parens_ = 0;
    bool keep_ = false;     // a directive other than a conditional inside the item
    bool unsized_ = false;  // `[]` outside any braces
    bool initialised_ = false;
};

// The items `main` cannot reach, per text in text order, or nothing where a
// text cannot be read whole.
using Dropped = std::vector<std::vector<std::pair<size_t, size_t>>>;

std::optional<Dropped> unreached(const std::vector<std::string>& texts) {
    thread_local Pass pass;
    pass.clear();
    pass.always.push_back(pass.names.id("main"));
    for (size_t t = 0; t < texts.size(); ++t)
        if (!Reader(texts[t], t, pass).read()) return std::nullopt;
    const std::vector<Item>& items = pass.items;
    // The definitions of each name, chained in text order.
    std::vector<uint32_t> first(pass.names.size(), kNone), next(items.size(), kNone);
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].function != kNone) {
            next[i] = first[items[i].function];
            first[items[i].function] = uint32_t(i);
        }
    std::vector<uint8_t> reached(pass.names.size(), 0);
    std::vector<uint32_t> work;
    const auto reach = [&](uint32_t name) {
        if (reached[name]) return;
        reached[name] = 1;
        work.push_back(name);
    };
    for (const uint32_t name : pass.always) reach(name);
    for (const Item& item : items)
        if (item.function == kNone)
            for (size_t k = item.names_begin; k < item.names_end; ++k) reach(pass.refs[k]);
    while (!work.empty()) {
        const uint32_t name = work.back();
        work.pop_back();
        for (uint32_t i = first[name]; i != kNone; i = next[i]) {
            const Item& item = items[i];
            if (pass.macro_calls)
                for (size_t k = item.names_begin; k < item.names_end; ++k) reach(pass.refs[k]);
            else
                for (size_t k = item.calls_begin; k < item.calls_end; ++k) reach(pass.calls[k]);
        }
    }
    Dropped dropped(texts.size());
    for (const Item& item : items)
        if (item.function != kNone && !reached[item.function]) dropped[item.text].emplace_back(item.begin, item.end);
    return dropped;
}

// A dropped function leaves its line breaks, so every kept line keeps its
// number in compile logs. The items stand in text order.
std::vector<std::string> without(std::vector<std::string> texts, const Dropped& dropped) {
    for (size_t t = 0; t < texts.size(); ++t) {
        if (dropped[t].empty()) continue;
        const std::string& text = texts[t];
        std::string out;
        out.reserve(text.size());
        size_t from = 0;
        for (const auto& [begin, end] : dropped[t]) {
            out.append(text, from, begin - from);
            out.append(size_t(std::count(text.begin() + long(begin), text.begin() + long(end), '\n')), '\n');
            from = end;
        }
        out.append(text, from, std::string::npos);
        texts[t] = std::move(out);
    }
    return texts;
}

}  // namespace

std::vector<std::string> drop_unreached(std::vector<std::string> texts) {
    const std::optional<Dropped> dropped = unreached(texts);
    return dropped ? without(std::move(texts), *dropped) : texts;
}

std::vector<std::string> drop_unreached_remembered(std::vector<std::string> texts) {
    // Each text's length, then its bytes: no two lists of texts hash alike
    // by moving a boundary.
    morvek_assets::sha256::Hasher hasher;
    for (const std::string& text : texts) {
        const uint64_t length = text.size();
        hasher.update(std::span(reinterpret_cast<const uint8_t*>(&length), sizeof length));
        hasher.update(text);
    }
    const morvek_assets::sha256::Digest digest = hasher.finish();
    // A few kilobytes each; a run that links more stages than this starts
    // the record afresh.
    constexpr size_t kRemembered = 4096;
    thread_local std::map<morvek_assets::sha256::Digest, std::optional<Dropped>> remembered;
    auto it = remembered.find(digest);
    if (it == remembered.end()) {
        if (remembered.size() >= kRemembered) remembered.clear();
        it = remembered.emplace(digest, unreached(texts)).first;
    }
    return it->second ? without(std::move(texts), *it->second) : texts;
}

}  // namespace morvek_pc::gpu
