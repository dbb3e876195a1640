#include "commonmark/parser.hpp"

namespace commonmark {

struct Parser::State {
    Options options;
    BrokenLinkCallback broken;
    std::vector<Event> events;
    std::vector<ReferenceDefinition> definitions;
};

Parser::Parser(Options options)
    : m_state(std::make_unique<State>())
{
    m_state->options = options;
}
Parser::~Parser() = default;
Parser::Parser(Parser&&) noexcept = default;
Parser& Parser::operator=(Parser&&) noexcept = default;
const Options& Parser::options() const
{
    return m_state->options;
}
void Parser::set_options(Options options)
{
    m_state->options = options;
}
void Parser::set_broken_link_callback(BrokenLinkCallback callback)
{
    m_state->broken = std::move(callback);
}
Parsed Parser::parse(std::string_view)
{
    return { m_state->events, m_state->definitions };
}

} // namespace commonmark
