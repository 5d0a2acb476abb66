#pragma once
// Hooks for tests: record every message box, beep, dialog, menu and document opened, and
// answer from scripts (then the default button, a cancelled dialog, a dismissed menu).  Keys
// and the cursor report what the test sets.  Installed for the lifetime of the object.
#include "util/utMenuModel.h"
#include "util/utUiHooks.h"

#include <QPoint>
#include <QString>
#include <deque>
#include <functional>
#include <set>
#include <vector>

class utRecordingHooks : public utUiHooks {
public:
    struct Box {
        QString text, caption;
        unsigned style = 0;
        QString checkText; // the check box under a box that has one
    };
    struct BeepRecord {
        int frequencyHz = 0;
        int durationMs = 0;
        bool operator==(const BeepRecord&) const = default;
    };

    utRecordingHooks() : m_previous(utSetUiHooks(this)) {}
    ~utRecordingHooks() override { utSetUiHooks(m_previous); }
    utRecordingHooks(const utRecordingHooks&) = delete;
    utRecordingHooks& operator=(const utRecordingHooks&) = delete;

    int MessageBox(const QString& text, unsigned style, const QString& caption) override {
        boxes.push_back({text, caption, style, {}});
        if (onBox)
            onBox(boxes.back());
        return Next(answers, utDefaultButton(style));
    }
    int MessageBoxWithCheck(const QString& text, unsigned style, const QString& caption,
                            const QString& checkText, bool* checked) override {
        boxes.push_back({text, caption, style, checkText});
        if (onBox)
            onBox(boxes.back());
        *checked = Next(checkAnswers, false);
        return Next(answers, utDefaultButton(style));
    }
    int DoModal(QObject* dialog) override {
        ++modalRuns;
        if (onModal)
            return onModal(dialog);
        return Next(modalAnswers, 0);
    }
    void Beep(int frequencyHz, int durationMs) override { beeps.push_back({frequencyHz, durationMs}); }
    QString ChooseFile(QObject*, const utFileDialogOptions& options) override {
        fileDialogs.push_back(options);
        return Next(fileAnswers, QString());
    }
    QString ChooseFolder(QObject*, const QString& caption, const QString&) override {
        folderDialogs.push_back(caption);
        return Next(folderAnswers, QString());
    }
    int TrackPopupMenu(QObject* menu, const QPoint& screenPosition) override {
        menuPositions.push_back(screenPosition);
        const auto* model = dynamic_cast<const utMenuModel*>(menu);
        menus.push_back(model ? model->Items() : std::vector<utMenuItem>{});
        return Next(menuAnswers, 0);
    }
    bool ChooseColour(QObject*, int* colour) override {
        const int answer = Next(colourAnswers, -1);
        if (answer < 0)
            return false;
        *colour = answer;
        return true;
    }
    bool IsKeyDown(int virtualKey) override { return keysDown.count(virtualKey) != 0; }
    QPoint CursorPosition() override { return cursor; }
    bool OpenDocument(const QString& pathOrUrl) override {
        openedDocuments.push_back(pathOrUrl);
        return openDocumentResult;
    }

    // What happened, in order.
    std::vector<Box> boxes;
    std::vector<BeepRecord> beeps;
    std::vector<utFileDialogOptions> fileDialogs;
    std::vector<QString> folderDialogs;
    std::vector<QPoint> menuPositions;
    std::vector<std::vector<utMenuItem>> menus; // the items of each menu model shown (empty: a QMenu)
    std::vector<QString> openedDocuments;
    int modalRuns = 0;

    // Scripted answers, used first to last.
    std::deque<int> answers;       // message boxes
    std::deque<bool> checkAnswers; // ticked or not, for boxes with a check box
    std::deque<int> modalAnswers;  // DoModal
    // When set, DoModal hands it the dialog (alive while it runs, for typing and clicking) and
    // answers what it returns.
    std::function<int(QObject* dialog)> onModal;
    // Told of every message box as it is shown (what the program was doing then).
    std::function<void(const Box&)> onBox;
    std::deque<QString> fileAnswers;
    std::deque<QString> folderAnswers;
    std::deque<int> menuAnswers;
    std::deque<int> colourAnswers; // colour dialogs: 0x00BBGGRR, or -1 for Cancel (also when empty)
    // The state the desktop reports.
    std::set<int> keysDown; // virtual-key codes held down
    QPoint cursor;
    bool openDocumentResult = true;

private:
    template <class T> static T Next(std::deque<T>& script, T fallback) {
        if (script.empty())
            return fallback;
        T answer = script.front();
        script.pop_front();
        return answer;
    }

    utUiHooks* m_previous;
};
