// python3's json module as the reference for the JSON reader and writers:
//
//     EXPECT_EQ(codec::pretty(tree), morvek_test::python_json_dump(text, true));
//
// Tests that use it skip when python3 is not installed (have_tool).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvek_test {

// json.dumps(json.loads(text, object_pairs_hook=OrderedDict), ensure_ascii=False)
// with indent=2 (pretty) or separators=(",", ":") (compact).
std::string python_json_dump(std::string_view text, bool pretty);

// Whether strict json.loads (NaN and Infinity refused) accepts each text,
// given as UTF-8 bytes that must decode strictly.
std::vector<bool> python_json_accepts(const std::vector<std::string>& texts);

// Per text, python's reading with every object turned into a list of
// [key, value] pairs in the text's order, dumped compactly
// (`[["count",1],["random",false]]`), so that a writer's key order is seen
// whole; a key given twice in one object reads as "duplicate key `k`".
std::vector<std::string> python_json_pairs(const std::vector<std::string>& texts);

}  // namespace morvek_test
