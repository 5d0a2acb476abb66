#pragma once
// "Save Toolpaths": saves the current toolpath, or every visible toolpath into one file, through
// the chosen post-processor.  It lists what will be written with each toolpath's tool and
// refuses (message in place of the list, saving disabled) what the post-processor cannot
// write: several tools without tool changes, or two different tools under one tool number.
// For a post-processor that wraps an axis it asks for the cylinder ("Wrapped Output").
#include "forms/toolpath/mcToolpathSaver.h"
#include "machining/mcToolpathMonitor.h"

class TolvaneFormHost;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class utXPGroupBox;

enum ToolpathSaveFormControl : int {
    kIdSaveClose = 2,
    kIdOutputVisible = 1065,
    kIdToBeSavedLabel = 1067,
    kIdToolpathList = 1448,
    kIdSaveMessage = 1902,
    kIdSaveGroupBox = 1986,
};

inline constexpr const char* kToolpathSaveFormSection = "ToolpathSaveForm";

// Fills the wrap diameter and Z offset for a post-processor wrapping X (else Y); false, with the
// reason told, when the output cannot be wrapped or the user cancels.  The choice of Z origin is
// kept in the save form's section, for every form that saves.
bool uiSetupRotaryWrap(QWidget* parent, bool wrapX, mcToolpathOutputInfo* info);

class ToolpathSaveForm : public mcToolpathSaver, public mcToolpathMonitor {
    Q_OBJECT
public:
    static constexpr int kDialogId = 207;
    static constexpr int kTitleStringId = 142;

    ToolpathSaveForm(TolvaneFormHost& host, mcToolpathManager& toolpaths, const utParameterList* parameters,
                     bool framed);

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnAttachedToPanel() override;
    void OnToolpathsChanged() override;
    bool UpdateControls() override;
    void OnDestroy() override;

    bool IsOutputVisibleToolpaths() const override { return s_outputVisible; }
    // Only what the checks accept: the saver's device controls enable saving by this answer.
    bool CanSave() const override {
        QString message;
        return CheckToolpaths(message);
    }
    bool PrepareWrapping(bool wrapX, mcToolpathOutputInfo& info) override {
        return SetupRotaryWrap(wrapX, &info);
    }
    // The selected post-processor's entry, null outside the list.
    const mcPostPInfo* GetSelectedPostInfo() const { return GetSelectedPost(); }

    // Whether the toolpaths can be written with the selected post-processor; else the reason.
    bool CheckToolpaths(QString& message) const;
    // Fills the wrap diameter and Z offset for a post-processor wrapping X (else Y); false, with
    // the reason told, when the output cannot be wrapped or the user cancels.
    bool SetupRotaryWrap(bool wrapX, mcToolpathOutputInfo* info);

    void OnToolpathChanged(mcToolpath*) override { OnToolpathsChanged(); }
    void OnCurrentToolpathChanged(mcToolpath*) override { OnToolpathsChanged(); }
    void OnToolpathListChanged() override { OnToolpathsChanged(); }

    static bool IsOutputVisible() { return s_outputVisible; }
    static void SetOutputVisible(bool on) { s_outputVisible = on; }

private:
    TolvaneFormHost& m_host;
    static inline bool s_outputVisible = false;

    bool m_framed;
    utXPGroupBox* m_box = nullptr;
    QCheckBox* m_visible = nullptr;
    QLabel* m_message = nullptr;
    QPlainTextEdit* m_list = nullptr;
};
