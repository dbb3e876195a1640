/*
 * Builds one module under the path `std` from four installers, then hands it to the context.
 */
#include "rune/std/support.hpp"

namespace rune {

Result<void, ContextError> install_std(Context& context)
{
    Module module(ItemPath { "std" });
    stdlib::install_numbers(module);
    stdlib::install_text(module);
    stdlib::install_collections(module);
    stdlib::install_variants(module);
    return context.install(module);
}

} // namespace rune
