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
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/gpu/gpu.h"

namespace morvek_pc::gpu {

namespace {

bool identifier_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A top-level piece of one text: [begin, end) from its first token to its
// closing `}` or `;`.
struct Item {
    size_t text = 0;
    size_t begin = 0;
    size_t end = 0;
    std::string function;  // the name of a definition or prototype, else empty
    std::set<std::string> names;
    std::set<std::string> calls;  // the names followed by `(`
};

struct Token {
    std::string_view text;
    size_t at = 0;
};

class Reader {
public:
    Reader(std::string_view text, size_t index) : text_(text), index_(index) {}

    // False where the text is not in the shape the pass reads.
    // Sets `macro_calls` where a function-like macro could call a function
    // whose name stands without its `(`.
    bool read(std::vector<Item>& items, std::set<std::string>& always, bool& macro_calls) {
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
            if (text_.compare(i, 2, "//") == 0) {
                i = line_end(i);
                continue;
            }
            if (text_.compare(i, 2, "/*") == 0) {
                const size_t close = text_.find("*/", i + 2);
                if (close == std::string_view::npos) return false;
                i = close + 2;
                continue;
            }
            if (c == '#') {
                if (!line_start) return false;
                const size_t end = directive_end(i);
                if (!directive(text_.substr(i, end - i), always, macro_calls)) return false;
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
            if (std::isdigit(static_cast<unsigned char>(c))) {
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
            if (!token({text_.substr(i, 1), i})) return false;
            ++i;
        }
        if (braces_ != 0 || parens_ != 0 || !pending_.empty() || !groups_.empty()) return false;
        for (auto& item : items_) items.push_back(std::move(item));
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
        return {false, items_.size(), braces_, parens_};
    }

    // Every identifier of a directive is reached. A conditional's lines must
    // all stand between items, or all inside one item at one depth; any
    // other directive inside an item keeps the item.
    bool directive(std::string_view line, std::set<std::string>& always, bool& macro_calls) {
        if (line.find("##") != std::string_view::npos) return false;
        const size_t comment = line.find("//");
        const std::string_view code = line.substr(0, comment);
        size_t i = 0;
        while (i < code.size()) {
            if (!identifier_start(code[i]) && !std::isdigit(static_cast<unsigned char>(code[i]))) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < code.size() && identifier_char(code[end])) ++end;
            if (identifier_start(code[i])) always.emplace(code.substr(i, end - i));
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
            if (macro < code.size() && code[macro] == '(') macro_calls = true;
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
        if (t.text == "(") ++parens_;
        if (t.text == ")" && --parens_ < 0) return false;
        if (pending_.empty()) begin_ = t.at;
        pending_.push_back(t);
        if (t.text == "{") {
            if (braces_ == 0 && header_ == 0) header_ = pending_.size();
            ++braces_;
        } else if (t.text == "}") {
            if (--braces_ < 0) return false;
            // A body after `)` ends its item; a struct or block runs on to
            // its `;`.
            if (braces_ == 0 && header_ >= 2 && pending_[header_ - 2].text == ")")
                finish(t.at + 1, function_name(header_ - 1));
        } else if (t.text == "]" && braces_ == 0 && pending_.size() >= 2 && pending_[pending_.size() - 2].text == "[") {
            unsized_ = true;
        } else if (t.text == "=" && braces_ == 0 && parens_ == 0) {
            initialised_ = true;
        } else if (t.text == ";" && braces_ == 0 && parens_ == 0) {
            // A global array sized by its uses could change size with the
            // functions that index it.
            if (unsized_ && !initialised_) return false;
            finish(t.at + 1, header_ == 0 ? function_name(pending_.size() - 1) : std::string());
        }
        return true;
    }

    // The name of `type name(…)` ending just before pending token `close`
    // (a body's `{` or a prototype's `;`), or empty where the tokens before
    // it are not that shape.
    std::string function_name(size_t close) const {
        if (close < 4 || pending_[close - 1].text != ")") return {};
        int depth = 0;
        size_t open = close - 1;
        for (;; --open) {
            if (pending_[open].text == ")") ++depth;
            if (pending_[open].text == "(" && --depth == 0) break;
            if (open == 0) return {};
        }
        if (open < 2 || !identifier_start(pending_[open - 1].text[0])) return {};
        for (size_t k = 0; k + 1 < open; ++k) {
            const std::string_view s = pending_[k].text;
            if (!identifier_start(s[0]) && !std::isdigit(static_cast<unsigned char>(s[0])) && s != "[" && s != "]")
                return {};
        }
        for (size_t k = open; k < close; ++k)
            if (pending_[k].text == "=") return {};
        return std::string(pending_[open - 1].text);
    }

    void finish(size_t end, const std::string& function) {
        Item item{index_, begin_, end, keep_ ? std::string() : function, {}, {}};
        for (size_t k = 0; k < pending_.size(); ++k) {
            if (!identifier_start(pending_[k].text[0])) continue;
            item.names.emplace(pending_[k].text);
            if (k + 1 < pending_.size() && pending_[k + 1].text == "(") item.calls.emplace(pending_[k].text);
        }
        items_.push_back(std::move(item));
        pending_.clear();
        header_ = 0;
        keep_ = false;
        unsized_ = false;
        initialised_ = false;
    }

    std::string_view text_;
    size_t index_;
    std::vector<Item> items_;
    std::vector<Token> pending_;
    std::vector<Place> groups_;
    size_t begin_ = 0;
    size_t header_ = 0;  // 1 + the position of the item's first top-level `{`
    int braces_ = 0;
    int parens_ = 0;
    bool keep_ = false;     // a directive other than a conditional inside the item
    bool unsized_ = false;  // `[]` outside any braces
    bool initialised_ = false;
};

}  // namespace

std::vector<std::string> drop_unreached(std::vector<std::string> texts) {
    std::vector<Item> items;
    std::set<std::string> reached{"main"};
    bool macro_calls = false;
    for (size_t t = 0; t < texts.size(); ++t)
        if (!Reader(texts[t], t).read(items, reached, macro_calls)) return texts;
    std::map<std::string, std::vector<const Item*>> functions;
    for (const auto& item : items) {
        if (!item.function.empty())
            functions[item.function].push_back(&item);
        else
            reached.insert(item.names.begin(), item.names.end());
    }
    std::vector<std::string> work(reached.begin(), reached.end());
    while (!work.empty()) {
        const std::string name = std::move(work.back());
        work.pop_back();
        const auto found = functions.find(name);
        if (found == functions.end()) continue;
        for (const Item* item : found->second)
            for (const auto& used : macro_calls ? item->names : item->calls)
                if (reached.insert(used).second) work.push_back(used);
    }
    // A dropped function leaves its line breaks, so every kept line keeps
    // its number in compile logs.
    std::vector<std::vector<const Item*>> dropped(texts.size());
    for (const auto& [name, definitions] : functions)
        if (!reached.contains(name))
            for (const Item* item : definitions) dropped[item->text].push_back(item);
    for (size_t t = 0; t < texts.size(); ++t) {
        if (dropped[t].empty()) continue;
        std::sort(dropped[t].begin(), dropped[t].end(),
                  [](const Item* a, const Item* b) { return a->begin < b->begin; });
        const std::string& text = texts[t];
        std::string out;
        out.reserve(text.size());
        size_t from = 0;
        for (const Item* item : dropped[t]) {
            out.append(text, from, item->begin - from);
            const auto first = text.begin() + long(item->begin);
            out.append(size_t(std::count(first, text.begin() + long(item->end), '\n')), '\n');
            from = item->end;
        }
        out.append(text, from, std::string::npos);
        texts[t] = std::move(out);
    }
    return texts;
}

}  // namespace morvek_pc::gpu
