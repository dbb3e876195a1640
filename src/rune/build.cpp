#include "rune/build.hpp"

#include "rune/compile/compiler.hpp"

#include <new>

namespace rune {

Result<std::shared_ptr<Unit const>, BuildFailed> build_single(
    Sources const& sources, SourceId root, Diagnostics& diagnostics)
{
    try {
        Compiler compiler(sources, diagnostics);
        std::shared_ptr<Unit> unit = compiler.compile(root);
        if (!unit)
            return fail(BuildFailed {});
        return std::shared_ptr<Unit const>(std::move(unit));
    } catch (std::bad_alloc const&) {
        diagnostics.error(root, {}, "out of memory while compiling");
        return fail(BuildFailed {});
    }
}

} // namespace rune
