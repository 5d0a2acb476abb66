#pragma once
// The tab form's arithmetic, apart from its widgets: the up-down steps of the tab counts with
// their clamps, and the placement "Add Tabs" asks the document for (a constant number of tabs per
// vector, or tabs at a constant distance within a minimum and maximum count).
#include "machining/mcTabFormData.h"

inline constexpr int kTabCountMost = 100; // tabs per vector
inline constexpr int kTabsPerVectorLeast = 1;

// An up-down step: a delta of 0 or less adds one, a positive delta takes one away (the arrow's
// sense), then the value is clamped.
int uiStepNumTabs(int numTabs, int delta);                 // 1..100
int uiStepMinNumTabs(int minimum, int maximum, int delta); // 0..100, never above maximum
int uiStepMaxNumTabs(int maximum, int minimum, int delta); // 0..100, never below minimum

struct uiTabPlacement {
    double distance = 0.0; // job units between tabs; 0: `minimum` (== `maximum`) tabs per vector
    int minimum = 0;
    int maximum = 0;
    bool tabAtStart = false;
    bool operator==(const uiTabPlacement&) const = default;
};

// The placement the settings give.  Constant distance with a distance not above 0 is a constant
// number of NumTabs.
uiTabPlacement uiPlanTabs(const mcTabFormData& tabs);
