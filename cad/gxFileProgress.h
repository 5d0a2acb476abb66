#pragma once
// The load and save progress display of the project file, as the drawing's archive code steps
// it: the application installs the stepper while a file loads or saves (it advances the bar
// and lets pending events run); without one a step does nothing.
#include <functional>

void gxStepFileProgress();
void gxSetFileProgressStepper(std::function<void()> stepper);

// Objects written or read between two steps of the display.
inline constexpr int kGxObjectsPerProgressStep = 100;
