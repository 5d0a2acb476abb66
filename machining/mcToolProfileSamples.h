#pragma once
// The two sampled tables of a tool's side profile: its height at a radius (lower envelope,
// sampled along x) and its radius at a height (upper envelope, sampled along y).
//
// Sampling costs a table of thousands of entries per tool, so a profile read from a file is
// sampled on first use: a tool database of a thousand tools then loads without building two
// thousand tables nobody looks at.  The first query builds both tables under a once flag;
// queries from several threads are safe.  The profile (owned by the tool) must outlive this
// object and stay unchanged; the tool replaces the whole object whenever its profile changes.
#include "util/utCurveInterpolator.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class BulgePolyline;

class mcToolProfileSamples {
public:
    // A profile is a few centimetres of outline, a few hundred facets at its tolerance: a walk
    // of more facets than this is a broken (or hostile) profile and fails.
    static constexpr int64_t kMaxProfileFacets = int64_t(1) << 18;

    // Tables built already (or taken from an archive).
    mcToolProfileSamples(std::unique_ptr<utCurveInterpolator> height,
                         std::unique_ptr<utCurveInterpolator> radius);
    // Tables of `profile` at `step` (in the profile's unit), built on first use.
    mcToolProfileSamples(const BulgePolyline& profile, double step);
    mcToolProfileSamples(const mcToolProfileSamples&) = delete;
    mcToolProfileSamples& operator=(const mcToolProfileSamples&) = delete;
    ~mcToolProfileSamples();

    // Whether both tables of `profile` can be built at `step`: one walk along it, no tables.
    static bool CanSample(const BulgePolyline& profile, double step);
    // Both tables now, as the tool's sampling always did; null tables when it fails.
    static std::unique_ptr<mcToolProfileSamples> BuildNow(const BulgePolyline& profile, double step);

    // The tables, or null when they could not be built (memory).
    const utCurveInterpolator* Height() const;
    const utCurveInterpolator* Radius() const;
    bool HasTables() const { return Height() && Radius(); }
    // True once the tables exist (or failed): no sampling is waiting.
    bool IsBuilt() const;

private:
    void Build() const;

    const BulgePolyline* m_profile = nullptr; // null: the tables were given
    double m_step = 0.0;
    mutable std::once_flag m_once;
    mutable std::atomic<bool> m_built{false};
    mutable std::unique_ptr<utCurveInterpolator> m_height;
    mutable std::unique_ptr<utCurveInterpolator> m_radius;
};
