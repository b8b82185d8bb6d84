#include "rules/rule_written.h"

#include <algorithm>

namespace varimux {

void RuleWritten::addTo(std::vector<Span>& spans, std::size_t begin, std::size_t end,
                        std::uint32_t replacement) {
    if (begin >= end) return;
    // Two pieces of one replacement meet when a later rule removed what stood between
    // them; the bytes are still that replacement's alone.
    if (!spans.empty() && spans.back().end == begin && spans.back().replacement == replacement) {
        spans.back().end = end;
        return;
    }
    spans.push_back({begin, end, replacement});
}

bool RuleWritten::oneReplacementWrote(std::size_t begin, std::size_t end) const {
    if (begin >= end) return true;
    // Touching pieces of one replacement are merged as they are added, so one span holds
    // a range that one replacement wrote.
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
        RuleWritten::addTo(marks.rebuilt, at + (first - begin), at + (last - begin),
                           from[i].replacement);
    }
}

}  // namespace varimux
