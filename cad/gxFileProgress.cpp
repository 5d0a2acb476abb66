/*
 * Keeps one shared callback in a function-local static; setting replaces it, and stepping calls it
 * unless empty.
 */
#include "cad/gxFileProgress.h"

#include <utility>

namespace {
std::function<void()>& Stepper() {
    static std::function<void()> stepper;
    return stepper;
}
} // namespace

void gxStepFileProgress() {
    if (Stepper())
        Stepper()();
}

void gxSetFileProgressStepper(std::function<void()> stepper) {
    Stepper() = std::move(stepper);
}
