// Reading JSON texts back with python3's json module, so that a writer's
// output is judged by an independent reader:
//
//     python_json_pairs({codec::to_json_text(record)})
//
// gives, per text, python's reading with every object turned into a list of
// [key, value] pairs in the order the text gives them, dumped compactly
// (`[["count",1],["random",false]]`). A text with a key given twice in one
// object reads as "duplicate key `k`"; one python refuses reads as
// "refused: {message}".
#pragma once

#include <string>
#include <vector>

namespace morvek_test {

// Empty when python3 is not installed.
std::vector<std::string> python_json_pairs(const std::vector<std::string>& texts);

}  // namespace morvek_test
