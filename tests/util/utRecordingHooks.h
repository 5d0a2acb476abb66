#pragma once
// Message-box hooks for tests: record every box and answer from a script (then the default
// button).  Installed for the lifetime of the object.
#include "util/utUiHooks.h"

#include <QString>
#include <deque>
#include <vector>

class utRecordingHooks : public utUiHooks {
public:
    struct Box {
        QString text, caption;
        unsigned style = 0;
    };

    utRecordingHooks() : m_previous(utSetUiHooks(this)) {}
    ~utRecordingHooks() override { utSetUiHooks(m_previous); }

    int MessageBox(const QString& text, unsigned style, const QString& caption) override {
        boxes.push_back({text, caption, style});
        if (answers.empty())
            return utDefaultButton(style);
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Box> boxes;
    std::deque<int> answers;

private:
    utUiHooks* m_previous;
};
