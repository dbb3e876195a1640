#include "rune/context.hpp"

namespace rune {

Result<void, ContextError> install_std(Context& context)
{
    (void)context;
    return {};
}

} // namespace rune
