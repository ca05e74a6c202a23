#include "tests/support/python_json.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/process.h"
#include "tests/support/test_paths.h"

namespace morvek_test {

std::vector<std::string> python_json_pairs(const std::vector<std::string>& texts) {
    if (!have_tool("python3")) return {};
    // Texts arrive separated by NUL bytes; one line of output per text.
    const char* script =
        "import json, sys\n"
        "class Duplicate(Exception): pass\n"
        "def pairs(items):\n"
        "    keys = [k for k, _ in items]\n"
        "    for k in keys:\n"
        "        if keys.count(k) > 1: raise Duplicate(k)\n"
        "    return [[k, v] for k, v in items]\n"
        "for text in sys.stdin.buffer.read().decode('utf-8').split('\\0')[:-1]:\n"
        "    try:\n"
        "        print(json.dumps(json.loads(text, object_pairs_hook=pairs), separators=(',', ':'),"
        " ensure_ascii=False))\n"
        "    except Duplicate as e:\n"
        "        print('duplicate key `%s`' % e.args[0])\n"
        "    except ValueError as e:\n"
        "        print('refused: %s' % e)\n";
    RunOptions options;
    for (const auto& t : texts) options.input += t + '\0';
    const RunResult r = run({"python3", "-c", script}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) out.push_back(line);
    EXPECT_EQ(out.size(), texts.size());
    return out;
}

}  // namespace morvek_test
