#include "wendle_core/markdown/line.hpp"

namespace wendle_core::markdown {

void push_span(std::vector<Span>& spans, size_t start, size_t end, Style style)
{
    if (start >= end)
        return;
    if (!spans.empty() && spans.back().end == start && spans.back().style.bits() == style.bits()) {
        spans.back().end = end;
        return;
    }
    spans.push_back(Span { start, end, style });
}

} // namespace wendle_core::markdown
