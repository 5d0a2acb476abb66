#pragma once
// "Guide Properties": moves, locks or deletes one guide line and makes new guides parallel to
// it, one at an absolute position or a number of them at a fixed offset from it.  A vertical
// guide is placed by its X, a horizontal one by its Y; positions in the job's units.  The number
// of new guides and the offset are kept for the next run.  A modal dialog run through
// utUiHooks::DoModal that ends with OK, Cancel or kGuideDeletedResult; controls are reached by id.
#include <QDialog>
#include <map>

class TolvaneCadDoc;
class gxCadView;
class gxGuideLine;

enum uiGuidePropertiesControl : int {
    kIdGuideClose = 2,
    kIdGuideLock = 1000,
    kIdGuidePositionOrOffset = 1005,
    kIdGuideCreate = 1026,
    kIdGuidePositionOrOffsetUnit = 1062,
    kIdGuideApply = 1139,
    kIdGuideNewPosition = 1531,
    kIdGuideDelete = 1532,
    kIdGuideCreateGroup = 1533,
    kIdGuideAbsolute = 1534,
    kIdGuideRelative = 1535,
    kIdGuideNumberLabel = 1536,
    kIdGuideNumber = 1537,
    kIdGuideNumberUpDown = 1538,
    kIdGuideCurrentLabel = 1539,
    kIdGuideNewPositionUnit = 1540,
    kIdGuideSelectedGroup = 1541,
    kIdGuideNewPositionLabel = 1542,
    kIdGuideCurrentValue = 1543,
    kIdGuidePositionOrOffsetLabel = 1544,
};

// "Guide offset distance must not be zero"
inline constexpr unsigned kGuideZeroOffsetId = 511;
inline constexpr int kGuideDeletedResult = 8;
inline constexpr int kGuideMinCount = 1;
inline constexpr int kGuideMaxCount = 999;
// Positions closer than this are the same (job units).
inline constexpr double kGuideSamePosition = 0.001;

class uiGuidePropertiesDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 476;

    uiGuidePropertiesDialog(gxGuideLine& guide, gxCadView* view, TolvaneCadDoc& document, bool inMM,
                            QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    // The guide the dialog edits now (a new absolute guide takes over).
    gxGuideLine* Guide() const { return m_guide; }

    // Controls to fields (save) or fields to controls.
    void DoDataExchange(bool save);
    void UpdateControls();
    // The up-down's notice: a delta of 0 or below adds one guide, above 0 takes one away.
    void OnUpDown(int delta);
    void OnApply();
    void OnDelete();
    void OnCreate();

    // Kept for the next run of the dialog.
    static int& RememberedCount();
    static double& RememberedOffset();

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }
    double PositionOf(const gxGuideLine& guide) const;
    void OnModeChosen(bool absolute);

    gxGuideLine* m_guide;
    gxCadView* m_view;
    TolvaneCadDoc& m_document;
    bool m_inMM;
    double m_current = 0.0;
    double m_newPosition = 0.0;
    double m_absolute = 0.0;
    bool m_absoluteMode = true;
    bool m_exchanging = false;
    std::map<int, QWidget*> m_controls;
};
