#include "tests/support/python_json.h"

#include <gtest/gtest.h>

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
    for (const auto& t : texts) {
        for (unsigned char c : t) {
            input += kHex[c >> 4];
            input += kHex[c & 15];
        }
        input += '\n';
    }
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

}  // namespace morvek_test
