#pragma once
// "Distort Object": puts the selected vectors, or the selected 3D components, into a distortion
// envelope (their box, or laid above one open vector, or between two) in one undo step, and
// switches between moving the envelope and editing its nodes; Bake turns a bent envelope into
// plain vectors or a plain component.  Several components (or one already distorted) are baked into one
// first; the component tree bends the component itself.
#include "cad/gxSelectionMonitor.h"
#include "forms/drawing/uiDrawingPanelDialog.h"
#include "platform/Guid.h"

#include <QPointer>
#include <vector>

class TolvaneCadDoc;

inline constexpr int kDistortCommand = 33265;
inline constexpr int kDistortDialogId = 623;
inline constexpr int kDistortTitleId = 769; // "Distort Object"
inline constexpr int kDistortUndoId = 769;  // "Distort Object"

enum DistortFormControl : int {
    kDistortApply = 1,
    kDistortClose = 2,
    kDistortCreateGroup = 1986,
    kDistortBoundingBox = 2000,
    kDistortAboveCurve = 2001,
    kDistortBetweenCurves = 2002,
    kDistortStatus = 1673,
    kDistortValidPicture = 545,
    kDistortInvalidPicture = 544,
    kDistortEditGroup = 1997,
    kDistortTransformObject = 1996,
    kDistortEditEnvelope = 1995,
    kDistortEditNote = 1999,
    kDistortBake = 1026,
};

class uiDistortComponentDialog : public uiDrawingPanelDialog, public gxSelectionMonitor {
    Q_OBJECT
public:
    explicit uiDistortComponentDialog(TolvaneFormHost& host, TolvaneCadDoc* document);
    ~uiDistortComponentDialog() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnSelectionChanged() override;
    bool UpdateControls() override;

    void SetMode(int mode);
    int Mode() const { return m_mode; }
    void OnApply();
    void OnTransformObjectClicked();
    void OnEditEnvelopeClicked();
    void OnBakeDistortion();

private:
    void ApplyToComponents(const std::vector<gxCadObject*>& selected, std::vector<GUID> ids);

    QPointer<TolvaneCadDoc> m_document;
    int m_mode = 0; // 0 bounding box, 1 above a single curve, 2 between two curves
    bool m_busy = false;
};
