/*
 * Keeps tab counts within their limits as they are stepped, and turns the form's settings into the
 * spacing and counts used to place tabs.
 */
#include "forms/toolpath/uiTabFormSteps.h"

#include <algorithm>

namespace {
int Stepped(int value, int delta) {
    return delta <= 0 ? value + 1 : value - 1;
}
} // namespace

int uiStepNumTabs(int numTabs, int delta) {
    return std::clamp(Stepped(numTabs, delta), kTabsPerVectorLeast, kTabCountMost);
}

int uiStepMinNumTabs(int minimum, int maximum, int delta) {
    // The maximum is applied last and wins: stepping up from 5 with a maximum of 5 gives 6, then 5
    // again.
    return std::min(std::clamp(Stepped(minimum, delta), 0, kTabCountMost), maximum);
}

int uiStepMaxNumTabs(int maximum, int minimum, int delta) {
    return std::max(std::clamp(Stepped(maximum, delta), 0, kTabCountMost), minimum);
}

uiTabPlacement uiPlanTabs(const mcTabFormData& tabs) {
    uiTabPlacement plan;
    plan.tabAtStart = tabs.TabAtStart;
    // The negated test also sends a NaN distance to the constant number.
    if (tabs.AutoTabTypeIndex == 0 || !(tabs.TabDistance > 0.0)) {
        const int count = std::clamp(tabs.NumTabs, kTabsPerVectorLeast, kTabCountMost);
        plan.minimum = plan.maximum = count;
        return plan;
    }
    plan.distance = tabs.TabDistance;
    plan.minimum = std::max(tabs.MinNumTabs, 0);
    plan.maximum = std::min(tabs.MaxNumTabs, kTabCountMost);
    // A minimum of 8 with a maximum of 3 gives 8 and 8.
    if (plan.maximum < plan.minimum)
        plan.maximum = plan.minimum;
    // With both at 0 the range becomes 0 to 1.
    if (plan.maximum <= 0)
        plan.maximum = 1;
    return plan;
}
