/*
 * Pipes JSON texts through small python3 scripts and turns what they print back into C++ values.
 * Each function feeds its texts on standard input and expects exit status 0, showing the child's
 * stderr otherwise. The expectations don't stop a function, so a failed run still returns whatever
 * output was captured.
 */
#include "tests/support/python_json.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/process.h"

namespace morvek_test {

std::string python_json_dump(std::string_view text, bool pretty) {
    const char* script = R"(
import collections, json, sys
value = json.loads(sys.stdin.buffer.read().decode("utf-8"), object_pairs_hook=collections.OrderedDict)
if sys.argv[1] == "pretty":
    out = json.dumps(value, indent=2, ensure_ascii=False)
else:
    out = json.dumps(value, separators=(",", ":"), ensure_ascii=False)
sys.stdout.buffer.write(out.encode("utf-8"))
)";
    const auto run = morvek_test::run({"python3", "-c", script, pretty ? "pretty" : "compact"},
                                      {.input = std::string(text)});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

std::vector<bool> python_json_accepts(const std::vector<std::string>& texts) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string input;
    // Hex keeps a text on one line whatever bytes it holds, newlines and invalid UTF-8 included:
    // `{}` travels as 7b7d.
    for (const auto& t : texts) {
        for (unsigned char c : t) {
            input += kHex[c >> 4];
            input += kHex[c & 15];
        }
        input += '\n';
    }
    // The [:-1] drops the piece after the last newline but keeps an empty text's blank line.
    // Decoding and syntax errors are both ValueErrors, so either prints 0.
    const char* script = R"(
import json, sys
def refuse(name):
    raise ValueError(name)
for line in sys.stdin.read().split("\n")[:-1]:
    try:
        json.loads(bytes.fromhex(line).decode("utf-8"), parse_constant=refuse)
        print(1)
    except ValueError:
        print(0)
)";
    const auto run = morvek_test::run({"python3", "-c", script}, {.input = input});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<bool> out;
    for (char c : run.out)
        if (c == '0' || c == '1') out.push_back(c == '1');
    return out;
}

// Only Duplicate is caught: a malformed text ends the script with a non-zero status, and the texts
// after it get no line.
std::vector<std::string> python_json_pairs(const std::vector<std::string>& texts) {
    // Texts arrive separated by NUL bytes; one line of output per text.
    const char* script = R"(
import json, sys
class Duplicate(Exception):
    pass
def pairs(items):
    keys = [k for k, _ in items]
    for k in keys:
        if keys.count(k) > 1:
            raise Duplicate(k)
    return [[k, v] for k, v in items]
for text in sys.stdin.buffer.read().decode("utf-8").split("\0")[:-1]:
    try:
        print(json.dumps(json.loads(text, object_pairs_hook=pairs), separators=(",", ":"), ensure_ascii=False))
    except Duplicate as e:
        print("duplicate key `%s`" % e.args[0])
)";
    std::string input;
    // Adding the char appends a real NUL, so a text must not contain one itself.
    for (const auto& t : texts) input += t + '\0';
    const auto run = morvek_test::run({"python3", "-c", script}, {.input = input});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) out.push_back(line);
    EXPECT_EQ(out.size(), texts.size());
    return out;
}

}  // namespace morvek_test
