/*
 * Recognises a drawing by handing its path to the vault's extension check.
 */
#include "wendle_core/excalidraw/excalidraw.hpp"

#include "wendle_core/vault/names.hpp"

namespace wendle_core::excalidraw {

bool is_drawing(std::filesystem::path const& path)
{
    return vault::has_extension(path, "excalidraw");
}

} // namespace wendle_core::excalidraw
