#pragma once
// "Snap Settings": the drawing view's snapping options, edited in place: the text at the cursor,
// snapping to guides, to object points, to the snap grid (with its spacing in the job's units),
// and to directions and distances (with the angle step, 0 to 90 degrees).  Every click takes
// effect at once; OK also stores them, Esc keeps them for this run only.  A modal dialog run
// through utUiHooks::DoModal; controls are reached by id.
#include <QDialog>
#include <map>

class gxGeomSnap;
class gxGuideLineManager;
class gxSnapManager;
class TolvaneCadDoc;

enum uiSnappingControl : int {
    kIdSnapOk = 1,
    kIdSnapCursorText = 1000,
    kIdSnapGridUnit = 1061,
    kIdSnapGuides = 1547,
    kIdSnapObjectCentres = 1548,
    kIdSnapSpanEnds = 1549,
    kIdSnapMidPoints = 1550,
    kIdSnapArcCentres = 1551,
    kIdSnapGrid = 1554,
    kIdSnapGridSpacingLabel = 1555,
    kIdSnapGridSpacing = 1556,
    kIdSnapVertHoriz = 1558,
    kIdSnapAngular = 1559,
    kIdSnapAngleStepLabel = 1560,
    kIdSnapAngleStep = 1561,
    kIdSnapAngleStepUnit = 1562,
    kIdSnapLengths = 1563,
    kIdSnapGeometry = 1564,
    kIdSnapConstraints = 1565,
};

// The snap settings command (F4).
inline constexpr int kSnapSettingsCommand = 33151;
// Grid spacing changes above this redraw the view (millimetres, inches).
inline constexpr double kSnapGridRedrawStepMM = 0.02;
inline constexpr double kSnapGridRedrawStepInch = 0.002;
inline constexpr double kSnapMaxAngleStepDeg = 90.0;

class uiSnappingDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 477;

    // document: may be null (no grid, no guides).
    uiSnappingDialog(gxSnapManager& snaps, TolvaneCadDoc* document, QWidget* parent = nullptr);

    QWidget* GetDlgItem(int id) const;
    template <class T> T* Item(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }

    void DoDataExchange(bool save);
    void UpdateControls();
    void accept() override;

private:
    template <class T> T* Add(int id, T* control) {
        m_controls[id] = control;
        return control;
    }

    gxSnapManager& m_snaps;
    TolvaneCadDoc* m_document;
    gxGuideLineManager* m_guides = nullptr;
    bool m_hasGrid = false;
    bool m_inMM = true;
    std::map<int, QWidget*> m_controls;
};
