/*
 * Keeps one value per round for each metric and chain, and reduces them to medians. Ratios and
 * differences pair the two series round by round before their median is taken, and quantile
 * interpolates linearly between sorted neighbours.
 */
#include "samples.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bench {

double quantile(std::vector<double> values, double share) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    // With 5 values and share 0.99, position is 3.96, so the result is 0.04 of the fourth sorted
    // value plus 0.96 of the fifth.
    double position = share * static_cast<double>(values.size() - 1);
    auto below = static_cast<std::size_t>(std::floor(position));
    // When share is 1, position is the last index, so the min keeps `above` in range.
    std::size_t above = std::min(below + 1, values.size() - 1);
    double weight = position - static_cast<double>(below);
    return values[below] * (1 - weight) + values[above] * weight;
}

double median(std::vector<double> values) {
    return quantile(std::move(values), 0.5);
}

void Samples::add(Metric metric, Chain chain, double value) {
    values[{metric, chain}].push_back(value);
}

double Samples::median(Metric metric, Chain chain) const {
    auto found = values.find({metric, chain});
    return found == values.end() ? bench::median({}) : bench::median(found->second);
}

template <typename Combine>
double Samples::medianOfRounds(Metric top, Chain topChain, Metric bottom, Chain bottomChain,
                               Combine combine) const {
    auto tops = values.find({top, topChain});
    auto bottoms = values.find({bottom, bottomChain});
    std::vector<double> combined;
    if (tops != values.end() && bottoms != values.end()) {
        // Rounds are paired by index up to the shorter series, and the longer one's extra rounds
        // are ignored.
        std::size_t rounds = std::min(tops->second.size(), bottoms->second.size());
        for (std::size_t i = 0; i < rounds; ++i) {
            combined.push_back(combine(tops->second[i], bottoms->second[i]));
        }
    }
    // If no round pairs up, the vector is empty and the median is NaN.
    return bench::median(combined);
}

double Samples::medianRatio(Metric top, Chain topChain, Metric bottom, Chain bottomChain) const {
    return medianOfRounds(top, topChain, bottom, bottomChain,
                          [](double a, double b) { return a / b; });
}

double Samples::medianDifference(Metric metric, Chain top, Chain bottom) const {
    return medianOfRounds(metric, top, metric, bottom, [](double a, double b) { return a - b; });
}

}  // namespace bench
