#include "rules/rule_written.h"

#include <algorithm>

namespace varimux {

void RuleWritten::addTo(std::vector<Span>& spans, std::size_t begin, std::size_t end) {
    if (begin >= end) return;
    if (!spans.empty() && spans.back().end == begin) {
        spans.back().end = end;
        return;
    }
    spans.push_back({begin, end});
}

bool RuleWritten::covers(std::size_t begin, std::size_t end) const {
    if (begin >= end) return true;
    // Adjacent spans are merged as they are added, so one span holds a covered range.
    auto after = std::upper_bound(spans.begin(), spans.end(), begin,
                                  [](std::size_t at, const Span& span) { return at < span.end; });
    return after != spans.end() && after->begin <= begin && end <= after->end;
}

void RuleWrittenCopier::copy(std::size_t begin, std::size_t end, std::size_t at) {
    const std::vector<RuleWritten::Span>& from = marks.spans;
    while (next < from.size() && from[next].end <= begin)
        ++next;
    for (std::size_t i = next; i < from.size() && from[i].begin < end; ++i) {
        const std::size_t first = std::max(from[i].begin, begin);
        const std::size_t last = std::min(from[i].end, end);
        written(at + (first - begin), at + (last - begin));
    }
}

}  // namespace varimux
