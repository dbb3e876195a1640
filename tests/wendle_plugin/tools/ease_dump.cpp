// Prints Ease::apply at 1,001 evenly spaced progress values per curve, one
// line per value: the curve's name, t and the result as exact hex floats.

#include <cstdio>

#include "wendle_plugin/animation/ease.hpp"

int main()
{
    using wendle_plugin::animation::Ease;
    for (int member = Ease::Linear; member <= Ease::Step; ++member) {
        Ease const ease(static_cast<Ease::Member>(member));
        for (int i = 0; i <= 1000; ++i) {
            float const t = static_cast<float>(i) / 1000.0f;
            std::printf("%.*s %a %a\n", static_cast<int>(Ease::name(ease).size()), Ease::name(ease).data(),
                static_cast<double>(t), static_cast<double>(Ease::apply(ease, t)));
        }
    }
}
