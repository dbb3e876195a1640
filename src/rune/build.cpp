/*
 * Runs the compiler for both entry points through one helper, which turns a null unit or a failed
 * allocation into `BuildFailed`.
 */
#include "rune/build.hpp"

#include "rune/compile/compiler.hpp"

#include <new>

namespace rune {

namespace {

    Result<std::shared_ptr<Unit const>, BuildFailed> compile(
        Sources& sources, SourceId root, Context const* context, Diagnostics& diagnostics, SourceLoader* loader)
    {
        try {
            Compiler compiler(sources, diagnostics, context, loader);
            std::shared_ptr<Unit> unit = compiler.compile(root);
            if (!unit)
                return fail(BuildFailed {});
            return std::shared_ptr<Unit const>(std::move(unit));
        } catch (std::bad_alloc const&) {
            // The span is empty because an allocation failure belongs to no place in the source.
            diagnostics.error(root, {}, "out of memory while compiling");
            return fail(BuildFailed {});
        }
    }

} // namespace

Result<std::shared_ptr<Unit const>, BuildFailed> build(
    Sources& sources, Context const& context, Diagnostics& diagnostics, SourceLoader* loader)
{
    if (sources.size() == 0) {
        diagnostics.error(SourceId {}, {}, "there is no source to build");
        return fail(BuildFailed {});
    }
    // Source 0 is the root, hence the check for an empty list above.
    return compile(sources, SourceId { 0 }, &context, diagnostics, loader);
}

Result<std::shared_ptr<Unit const>, BuildFailed> build_single(Sources& sources, SourceId root, Diagnostics& diagnostics)
{
    // With no context and no loader, only the interpreter's own items resolve and `mod name;`
    // declarations fail.
    return compile(sources, root, nullptr, diagnostics, nullptr);
}

} // namespace rune
