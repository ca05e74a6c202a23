#include "pc/visuals/posing.h"

namespace morvek_pc::visuals::posing {

Frame Frame::create(uint64_t capacity, uint32_t max_jobs) {
    Frame frame;
    frame.token = std::make_shared<Token>();
    frame.capacity = capacity;
    frame.max_jobs = max_jobs;
    return frame;
}

void Frame::clear(std::shared_ptr<const Token> new_token) {
    if (new_token) token = std::move(new_token);
    parts.clear();
    rest_bytes = 0;
    transform_count = 0;
    job_count = 0;
}

}  // namespace morvek_pc::visuals::posing
