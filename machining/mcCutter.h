#pragma once
// A cutter resolved into the units of one job.  A tool keeps its lengths in its own units (its
// cutting data's InMM); a calculation works in the job's.  The calc library makes one mcCutter per
// tool when a calculation starts (ForJob), and every calculation and machining step below reads
// the cutter's lengths from it, so no query further down names a unit and the tool/unit pair is
// crossed once per tool and calculation.
//
// Every length here is in the job's units (millimetres when JobInMM(), else inches); depths and
// heights are above the tip, positive.  The values are the tool's single-precision answers
// widened to double, so results are bit for bit those of asking the tool each time.  The profile
// look-ups keep the tool's "no value" answer (kToolNoValue, exact) where the tool has one.
//
// A light value: it refers to the tool, which must outlive it, for the profile look-ups and for
// the copy a toolpath keeps.  It is also the geometry library's zdToolProfile (depth at a radius,
// flat radius), answering in the job's units.
#include "geometry/zdToolProfile.h"
#include "util/utJobContext.h"

class mcTool;

// How wide a cutter is at a depth: each rule is capped at the cutter's radius.
enum class mcDepthWidth {
    Sampled,     // the sampled profile's radius at that height
    KindRule,    // the kind's own rule (V-bits and engraving tools by their angle, else sampled)
    WidestAbove, // the widest the sampled profile gets between the tip and that height
};

class mcCutter : public zdToolProfile {
public:
    // The one conversion of a tool into a job's units.
    static mcCutter ForJob(const mcTool& tool, const utJobContext& job);

    const mcTool& Tool() const { return *m_tool; }
    // The units of every length here: the job's.
    bool JobInMM() const { return m_job.InMM(); }
    const utJobContext& Job() const { return m_job; }
    int Type() const { return m_type; }
    // Included angle in degrees; 0 for kinds without one.
    double Angle() const { return m_angle; }

    double Radius() const { return m_radius; }
    double FlatRadius() const override { return m_flatRadius; }
    double Stepover() const { return m_stepover; }
    // The clearing step-over (the step-over when the tool has none of its own).
    double ClearStepover() const { return m_clearStepover; }
    double Stepdown() const { return m_stepdown; }
    // The height at which the cutting edge reaches the full diameter; 0 for kinds without one.
    double FullWidthDepth() const { return m_fullWidthDepth; }
    // The profile's full height (where it reaches the radius).
    double FullProfileHeight() const { return m_fullProfileHeight; }

    // The sampled profile: height at a radius, radius at a height; kToolNoValue beyond the
    // radius (height) or without samples.
    double ProfileHeight(double radius) const;
    double ProfileRadius(double height) const;
    // The kind's height at a radius (the profile height beyond the radius).
    double HeightAtRadius(double radius) const;
    double DepthAtRadius(double radius) const override { return HeightAtRadius(radius); }

    // The cutter's radius at `depth` (above the tip) by `rule`, never more than its radius.
    double RadiusAtDepth(double depth, mcDepthWidth rule) const;

    // WidestAbove samples the profile at this many even steps from the tip to the depth.
    static constexpr int kWidestAboveSamples = 64;

private:
    mcCutter(const mcTool& tool, const utJobContext& job);
    // The kind's radius at a height (the radius above the profile), uncapped.
    double RadiusAtHeight(double height) const;
    double WidestRadiusAbove(double depth) const;

    const mcTool* m_tool;
    utJobContext m_job;
    int m_type = 0;
    double m_angle = 0.0;
    double m_radius = 0.0;
    double m_flatRadius = 0.0;
    double m_stepover = 0.0;
    double m_clearStepover = 0.0;
    double m_stepdown = 0.0;
    double m_fullWidthDepth = 0.0;
    double m_fullProfileHeight = 0.0;
};
