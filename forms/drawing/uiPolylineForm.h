#pragma once
// "Create Polyline": types the points of a straight polyline while the polyline tool draws it:
// by absolute X and Y, by angle and length from the last point, or by an offset from it (the
// pair of boxes last given the focus decides), removes the last point, finishes the polyline,
// and shows the cursor relative to the last point.  The tool owns the polyline; mouse clicks add
// points too.  Lengths in the job's units, angles in degrees anticlockwise from +X.
#include "cad/gxShapeFormLinks.h"
#include "forms/drawing/uiDrawingPanelDialog.h"
#include "geometry/gePoint2.h"

#include <QPointer>

class TolvaneCadDoc;
class gxDrawPolylineTool;

enum uiPolylineControl : int {
    kIdPolylineClose = 2,
    kIdPolylineAngle = 1005,
    kIdPolylineAdd = 1134,
    kIdPolylineFinish = 1135,
    kIdPolylineUndo = 1136,
    kIdPolylineLength = 1204,
    kIdPolylineX = 1513,
    kIdPolylineY = 1514,
    kIdPolylineDx = 1515,
    kIdPolylineDy = 1516,
    kIdPolylineNextHeading = 1518,
    kIdPolylineCursorHeading = 1519,
    kIdPolylineCursorX = 1522,
    kIdPolylineCursorY = 1523,
    kIdPolylineCursorAngle = 1524,
    kIdPolylineCursorLength = 1525,
    kIdPolylineCursorDx = 1528,
    kIdPolylineCursorDy = 1529,
};

inline constexpr int kPolylineCommand = 32848;
inline constexpr int kPolylineDialogId = 457;
inline constexpr int kPolylineTitleId = 507; // "Create Polyline"
inline constexpr const char* kPolylineToolName = "gxDrawPolylineTool";

// Which pair of boxes the next point comes from.
enum class uiPolylineEntry { None = 0, Absolute = 1, AngleLength = 2, Offset = 3 };

class uiPolylineForm : public uiDrawingPanelDialog, public gxPolylineFormLink {
    Q_OBJECT
public:
    explicit uiPolylineForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;

    // gxPolylineFormLink
    void OnCursorMoved(const gePoint2& point) override;
    void Close() override;

    // The boxes of an entry mode got the focus: the next point comes from them.
    void ChooseEntry(uiPolylineEntry entry);
    void OnAdd();
    void OnFinish();
    void OnUndo();
    uiPolylineEntry Entry() const { return m_entry; }

private:
    gxDrawPolylineTool* ActiveTool() const;
    // The end of the tool's polyline; unset without one.
    gePoint2 LastPoint() const;
    double CoincidenceTolerance() const;
    void ResetToolRubberBand();
    void ReadBoxes();
    void WriteBoxes();
    // The point the boxes give, or unset when they give none.
    gePoint2 NextPoint(const gePoint2& last) const;

    QPointer<TolvaneCadDoc> m_document;
    uiPolylineEntry m_entry = uiPolylineEntry::None;
    double m_x = 0.0, m_y = 0.0, m_angle = 0.0, m_length = 0.0, m_dx = 0.0, m_dy = 0.0;
    gePoint2 m_cursor;
    bool m_guard = false;
};
