#pragma once
// The window side of a progress bar.  The GUI installs a factory at start-up; without one a
// bar has no window and its reports only dispatch pending events.
#include "util/utProgressState.h"

#include <functional>
#include <memory>

class utProgressView {
public:
    virtual ~utProgressView() = default;
    virtual void Show(const utProgressState& state) = 0;
    // The Cancel button was clicked, or is held down now.
    virtual bool IsCancelPressed() = 0;
};

using utProgressViewFactory = std::function<std::unique_ptr<utProgressView>(bool cancelButton)>;

// Installs the factory (empty: none) and returns the previous one.
utProgressViewFactory utSetProgressViewFactory(utProgressViewFactory factory);
// A new view, or null when no factory is installed or it has no place to show one.
std::unique_ptr<utProgressView> utCreateProgressView(bool cancelButton);
