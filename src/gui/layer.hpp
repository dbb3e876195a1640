#pragma once
// Layers: every shape is painted into one, and layers are painted by order,
// then by the place they were last brought to the top within that order.

#include <cstdint>

namespace gui::layer {

/// Painting tiers, bottom to top.
enum class Order : std::uint8_t {
    Background, ///< panels and the window's own content
    Middle, ///< scrims and floating windows
    Foreground, ///< popovers and menus
    Tooltip, ///< hover cards and tooltips
    Debug, ///< overlays above everything
};
inline constexpr int ORDER_COUNT = 5;

/// A widget or area id: a 64-bit hash. Id 0 is never handed out.
struct Id {
    std::uint64_t value = 0;
    static constexpr Id null() { return {}; }
    constexpr bool operator==(Id const&) const = default;
};

struct LayerId {
    Order order = Order::Background;
    Id id;

    static constexpr LayerId background() { return { Order::Background, Id { 1 } }; }
    static constexpr LayerId debug() { return { Order::Debug, Id { 2 } }; }
    constexpr bool operator==(LayerId const&) const = default;
};

} // namespace gui::layer

namespace gui {
using layer::Id;
using layer::LayerId;
using layer::Order;
} // namespace gui
