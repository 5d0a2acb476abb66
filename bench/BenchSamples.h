#pragma once
// Repeated timings of one piece of work, for ratios that hold still on a shared machine.  A
// single run of ours against a single run of a baseline scatters by a third when other
// processes come and go; the benchmarks that report a ratio instead run ours and the baseline
// alternately several times in one benchmark run, each into its own BenchSamples, and report the
// ratio of the medians (and of the minima, the least disturbed runs).
#include <algorithm>
#include <vector>

class BenchSamples {
public:
    void Add(double value) { m_values.push_back(value); }
    bool IsEmpty() const { return m_values.empty(); }
    size_t Count() const { return m_values.size(); }

    // The middle value (the mean of the two middle ones for an even count); 0 when empty.
    double Median() const {
        if (m_values.empty())
            return 0.0;
        std::vector<double> sorted = m_values;
        std::sort(sorted.begin(), sorted.end());
        const size_t half = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[half] : 0.5 * (sorted[half - 1] + sorted[half]);
    }
    // The smallest value; 0 when empty.
    double Min() const {
        return m_values.empty() ? 0.0 : *std::min_element(m_values.begin(), m_values.end());
    }
    // The largest value (the most disturbed run); 0 when empty.
    double Max() const {
        return m_values.empty() ? 0.0 : *std::max_element(m_values.begin(), m_values.end());
    }

private:
    std::vector<double> m_values;
};

// `ours` over `baseline`, median against median; 0 when either has no samples.
inline double BenchMedianRatio(const BenchSamples& ours, const BenchSamples& baseline) {
    const double below = baseline.Median();
    return below > 0 ? ours.Median() / below : 0.0;
}

// `ours` over `baseline`, fastest against fastest; 0 when either has no samples.
inline double BenchMinRatio(const BenchSamples& ours, const BenchSamples& baseline) {
    const double below = baseline.Min();
    return below > 0 ? ours.Min() / below : 0.0;
}
