/*
 * Takes a tool's lengths once, converts them to the job's units and then answers from those stored
 * values. Questions about the profile go back to the tool each time, narrowed to float and asked
 * in the job's unit. Width at a depth builds on those look-ups and ends capped at the stored
 * radius.
 */
#include "machining/mcCutter.h"

#include "machining/mcTool.h"
#include "machining/mcUnits.h"

#include <algorithm>
#include <cmath>

mcCutter mcCutter::ForJob(const mcTool& tool, const utJobContext& job) {
    return mcCutter(tool, job);
}

mcCutter::mcCutter(const mcTool& tool, const utJobContext& job) : m_tool(&tool), m_job(job) {
    const bool inMM = job.InMM();
    m_type = tool.GetType();
    m_angle = tool.GetAngle();
    m_radius = tool.GetRadius(inMM);
    m_flatRadius = tool.GetFlatRadius(inMM);
    m_stepover = tool.GetStepover(inMM);
    m_clearStepover = tool.GetClearStepover(inMM);
    m_stepdown = tool.GetStepdown(inMM);
    m_fullWidthDepth = tool.GetFullWidthDepth(inMM);
    // The tool gives this one height in its own units, so it is converted here, and the cast to
    // float brings it down to single precision like the others.
    m_fullProfileHeight = float(mcConvertLength(tool.FullProfileHeight(), tool.InMM(), inMM));
}

double mcCutter::ProfileHeight(double radius) const {
    return m_tool->GetProfileHeight(float(radius), JobInMM());
}

double mcCutter::ProfileRadius(double height) const {
    return m_tool->GetProfileRadius(float(height), JobInMM());
}

double mcCutter::HeightAtRadius(double radius) const {
    return m_tool->GetHeightAtRadius(float(radius), JobInMM());
}

double mcCutter::RadiusAtHeight(double height) const {
    return m_tool->GetRadiusAtHeight(float(height), JobInMM());
}

double mcCutter::RadiusAtDepth(double depth, mcDepthWidth rule) const {
    switch (rule) {
    case mcDepthWidth::Sampled:
        return std::fmin(ProfileRadius(depth), m_radius);
    case mcDepthWidth::KindRule:
        return std::fmin(RadiusAtHeight(depth), m_radius);
    case mcDepthWidth::WidestAbove:
        return WidestRadiusAbove(depth);
    }
    return m_radius;
}

// A narrowing neck below the depth would otherwise be taken for the width the cut needs.
double mcCutter::WidestRadiusAbove(double depth) const {
    double widest = 0.0;
    for (int i = 0; i <= kWidestAboveSamples; ++i) {
        const double h = depth * i / kWidestAboveSamples;
        double r = ProfileRadius(h);
        // Written as a negated less-than so that NaN is caught too; NaN, the no-value answer and
        // anything beyond the cutter all count as the full radius.
        if (!(r < 0.5 * double(kToolNoValue)) || r > m_radius)
            r = m_radius;
        widest = std::max(widest, r);
    }
    return std::min(widest, m_radius);
}
