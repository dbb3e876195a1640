/*
 * Reduces a picture to at most five colours with their shares and picks one of them as the accent.
 * `palette` thins out the pixels, turns the kept ones into samples, seeds centroids far apart,
 * then alternates between assigning samples and averaging centroids until nothing changes or the
 * passes run out. Distances are measured in OKLab while the resulting colours are averaged in
 * linear light, which is why a `Sample` carries both. Nothing here is random, so equal pixels give
 * an equal palette.
 */
#include "wendle_ui/swatches.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>

namespace wendle_ui::swatches {

namespace {

    constexpr std::size_t MOST_CENTROIDS = 5;
    constexpr int MOST_PASSES = 16;
    // A squared OKLab distance, as `distance2` gives it: 0.0001 is a distance of 0.01.
    constexpr float SEED_GAP = 0.0001f;
    constexpr float ACCENT_SHARE = 0.02f;
    constexpr float ACCENT_CHROMA = 0.04f;

    float to_linear(std::uint8_t byte)
    {
        // The straight part of the sRGB curve ends at 0.04045, which is 10.3 in bytes, so 10 is
        // the last byte on it; 3294.6 is 255 times 12.92.
        if (byte <= 10)
            return static_cast<float>(byte) / 3294.6f;
        float const c = static_cast<float>(byte) / 255.0f;
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    }

    std::uint8_t to_byte(float linear)
    {
        // Written as a negation so that NaN gives 0 as well.
        if (!(linear > 0.0f))
            return 0;
        if (linear > 1.0f)
            return 255;
        float const c = linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
        return static_cast<std::uint8_t>(std::clamp(std::lround(c * 255.0f), 0L, 255L));
    }

    float distance2(std::array<float, 3> const& x, std::array<float, 3> const& y)
    {
        float const d0 = x[0] - y[0];
        float const d1 = x[1] - y[1];
        float const d2 = x[2] - y[2];
        return d0 * d0 + d1 * d1 + d2 * d2;
    }

    // A total order, in which NaN has a place too; with `<` a comparison with NaN would be false
    // either way round.
    bool total_less(float x, float y)
    {
        return std::strong_order(x, y) < 0;
    }

    // `samples` must not be empty, since the sums are divided by its size.
    std::array<float, 3> mean_lab(std::vector<Sample> const& samples)
    {
        std::array<float, 3> sum {};
        for (Sample const& s : samples) {
            for (std::size_t c = 0; c < 3; ++c)
                sum[c] += s.lab[c];
        }
        for (float& v : sum)
            v /= static_cast<float>(samples.size());
        return sum;
    }

    struct Cluster {
        std::array<float, 3> centroid {};
        std::array<float, 3> lin_sum {};
        std::size_t count = 0;
    };

    // The members' mean in linear light, turned into sRGB bytes only at the end. The count must be
    // above 0; `palette` drops empty clusters before it calls this.
    gui::Color32 colour_of(Cluster const& cluster)
    {
        auto const n = static_cast<float>(cluster.count);
        return gui::Color32::from_rgb(
            to_byte(cluster.lin_sum[0] / n), to_byte(cluster.lin_sum[1] / n), to_byte(cluster.lin_sum[2] / n));
    }

} // namespace

Sample sample(gui::Color32 colour)
{
    Sample s;
    s.lin = { to_linear(colour.r), to_linear(colour.g), to_linear(colour.b) };
    auto const [r, g, b] = s.lin;
    float const l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    float const m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    float const k = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    s.lab = {
        0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * k,
        1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * k,
        0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * k,
    };
    return s;
}

Palette palette(std::span<gui::Color32 const> pixels)
{
    // The division rounds down: up to 8191 pixels are all looked at, while 10000 give a step of 2
    // and so 5000 samples.
    std::size_t const step = std::max<std::size_t>(pixels.size() / 4096, 1);
    std::vector<Sample> samples;
    samples.reserve(pixels.size() / step + 1);
    for (std::size_t i = 0; i < pixels.size(); i += step) {
        // Pixels below half alpha are left out, so the shares further down are shares of the kept
        // samples.
        if (pixels[i].a >= 128)
            samples.push_back(sample(pixels[i]));
    }
    if (samples.empty())
        return {};

    // Seeds: the mean, then the sample farthest from every seed so far.
    std::vector<std::array<float, 3>> centroids { mean_lab(samples) };
    // Holds each sample's squared distance to its closest seed, so a new seed costs one comparison
    // per sample.
    std::vector<float> nearest(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        nearest[i] = distance2(samples[i].lab, centroids[0]);
    while (centroids.size() < MOST_CENTROIDS) {
        std::size_t far = 0;
        for (std::size_t i = 1; i < samples.size(); ++i) {
            // On equal distances the later sample becomes the seed.
            if (!total_less(nearest[i], nearest[far]))
                far = i;
        }
        // Every sample is now close to some seed. A picture in one flat colour stops here with a
        // single centroid.
        if (total_less(nearest[far], SEED_GAP))
            break;
        centroids.push_back(samples[far].lab);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            float const d = distance2(samples[i].lab, centroids.back());
            if (d < nearest[i])
                nearest[i] = d;
        }
    }

    std::vector<std::size_t> assigned(samples.size(), 0);
    for (int pass = 0; pass < MOST_PASSES; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            std::size_t best = 0;
            float best_d = distance2(samples[i].lab, centroids[0]);
            for (std::size_t c = 1; c < centroids.size(); ++c) {
                float const d = distance2(samples[i].lab, centroids[c]);
                if (total_less(d, best_d)) {
                    best = c;
                    best_d = d;
                }
            }
            if (assigned[i] != best) {
                assigned[i] = best;
                changed = true;
            }
        }
        // The non-empty clusters' centroids are already the means of this same assignment, so
        // averaging again would change nothing.
        if (pass > 0 && !changed)
            break;
        std::vector<std::array<float, 3>> sums(centroids.size());
        std::vector<std::size_t> counts(centroids.size(), 0);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            for (std::size_t k = 0; k < 3; ++k)
                sums[assigned[i]][k] += samples[i].lab[k];
            ++counts[assigned[i]];
        }
        for (std::size_t c = 0; c < centroids.size(); ++c) {
            // An empty cluster keeps its old centroid, which avoids a division by zero and lets it
            // win samples in a later pass.
            if (counts[c] == 0)
                continue;
            for (std::size_t k = 0; k < 3; ++k)
                centroids[c][k] = sums[c][k] / static_cast<float>(counts[c]);
        }
    }

    std::vector<Cluster> clusters(centroids.size());
    for (std::size_t c = 0; c < centroids.size(); ++c)
        clusters[c].centroid = centroids[c];
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Cluster& cluster = clusters[assigned[i]];
        for (std::size_t k = 0; k < 3; ++k)
            cluster.lin_sum[k] += samples[i].lin[k];
        ++cluster.count;
    }
    // Must come before the sort and the colours, as `colour_of` divides by the count.
    std::erase_if(clusters, [](Cluster const& cluster) { return cluster.count == 0; });
    std::stable_sort(
        clusters.begin(), clusters.end(), [](Cluster const& x, Cluster const& y) { return x.count > y.count; });

    Palette out;
    auto const n = static_cast<float>(samples.size());
    std::optional<float> best_score;
    for (Cluster const& cluster : clusters) {
        float const share = static_cast<float>(cluster.count) / n;
        gui::Color32 const colour = colour_of(cluster);
        out.colors.emplace_back(colour, share);
        float const chroma = std::hypot(cluster.centroid[1], cluster.centroid[2]);
        // The negated test rejects a NaN chroma too. A cluster skipped here still stays in
        // `out.colors`.
        if (share < ACCENT_SHARE || !(chroma >= ACCENT_CHROMA))
            continue;
        // The square root lets a small vivid cluster compete with a large dull one. At lightness
        // 0.6, chroma 0.1 with a share of 0.25 scores 0.03, and chroma 0.2 with a share of 0.04
        // scores 0.024.
        float const score = std::clamp(cluster.centroid[0], 0.25f, 0.75f) * chroma * std::sqrt(share);
        // On equal scores the later cluster wins.
        if (!best_score || !total_less(score, *best_score)) {
            best_score = score;
            out.accent = colour;
        }
    }
    return out;
}

} // namespace wendle_ui::swatches
