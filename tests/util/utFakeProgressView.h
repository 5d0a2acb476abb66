/*
 * Puts a recording window in place of the real progress window for as long as a
 * utFakeProgressViews object lives. The constructor installs a factory, and the views it makes
 * write what they are shown into their owner.
 */
#pragma once
// A progress window for tests: remembers what it was shown and reports Cancel on request.
#include "util/utProgressView.h"

#include <functional>
#include <vector>

struct utFakeProgressViews {
    struct View : utProgressView {
        explicit View(utFakeProgressViews* owner, bool cancelButton)
            : owner(owner), cancelButton(cancelButton) {}
        ~View() override { ++owner->destroyed; }
        void Show(const utProgressState& state) override { owner->shown.push_back(state); }
        bool IsCancelPressed() override {
            ++owner->cancelQueries;
            // Without a pressCancel function Cancel counts as not pressed; the query is counted
            // either way.
            return owner->pressCancel && owner->pressCancel();
        }
        utFakeProgressViews* owner;
        bool cancelButton;
    };

    utFakeProgressViews() {
        // The factory and its views keep the address of this object, so it must stay in place and
        // outlive them.
        previous = utSetProgressViewFactory([this](bool cancelButton) {
            ++created;
            lastHadCancel = cancelButton;
            return std::make_unique<View>(this, cancelButton);
        });
    }
    ~utFakeProgressViews() { utSetProgressViewFactory(std::move(previous)); }

    // Needs at least one shown state; `back()` on an empty vector is undefined.
    const utProgressState& Last() const { return shown.back(); }

    std::vector<utProgressState> shown;
    std::function<bool()> pressCancel;
    int created = 0, destroyed = 0, cancelQueries = 0;
    bool lastHadCancel = false;
    utProgressViewFactory previous;
};
