#pragma once
// What the polygon and star forms share: a centre, a radius and a count of sides or points with
// its arrows; Create builds the shape at the typed centre, the tool's click builds it where
// clicked, and with one shape of the form's kind selected the button replaces it.
#include "cad/gxSelectionMonitor.h"
#include "forms/drawing/uiDrawingPanelDialog.h"
#include "geometry/gePoint2.h"

#include <QPointer>

#include <memory>

class QGridLayout;
class TolvaneCadDoc;
class gxCadObject;

enum uiRegularShapeControl : int {
    kRegularCreate = 1,
    kRegularClose = 2,
    kRegularCountHeading = 1570,
    kRegularCount = 1571,
    kRegularCountSpin = 1572,
    kRegularCentreX = 1100,
    kRegularCentreY = 1101,
    kRegularRadius = 1453,
    kRegularUnits = 1069,
};

class uiRegularShapeForm : public uiDrawingPanelDialog, public gxSelectionMonitor {
    Q_OBJECT
public:
    ~uiRegularShapeForm() override;

    void CreateControls() override;
    bool OnInitDialog() override;
    bool UpdateControls() override;
    void DoDataExchange(bool save) override;
    void OnDestroy() override;
    void OnSelectionChanged() override;

    // The create button: a new shape at the typed centre, or the selected one replaced.
    void OnCreate();

protected:
    uiRegularShapeForm(TolvaneFormHost& host, TolvaneCadDoc* document, const char* toolName,
                       const char* countHeading, const char* radiusHeading);

    // Reads the shape's own values (the centre, radius and count are read already).
    virtual void ReadOwnFields() = 0;
    virtual void WriteOwnFields() = 0;
    // Builds the form's shape about the centre; null for values that make none.
    virtual std::unique_ptr<gxCadObject> Build(const gePoint2& centre) const = 0;
    // Whether exactly one shape of the form's kind is selected.
    virtual bool SelectedIsOwnShape() const = 0;
    // Takes the values of that shape; false when there is none.
    virtual bool LoadSelected() = 0;
    // Replaces the selected shape when the typed values differ from it (one "Edit Shape" step).
    virtual void EditSelected() = 0;
    virtual int CreateUndoId() const = 0;
    virtual void SaveSettings() const = 0;
    // Rows of the form's own controls, after the radius.
    virtual void AddOwnControls(QGridLayout* grid, int& row) { (void)grid, (void)row; }
    // Whether the typed count is rewritten when raised to 3 (the polygon rewrites, the star not).
    virtual bool RewritesRaisedCount() const { return true; }

    TolvaneCadDoc* Document() const;
    bool JobInMM() const;
    gxCadObject* SingleSelected() const;
    void SetCentreAndRadiusFields(const gePoint2& centre, double radius);
    bool CreateShapeAt(const gePoint2& point, bool selectNew);

    gePoint2 m_centre{0.0, 0.0};
    double m_radius = 1.0;
    int m_count = 5;

private:
    void OnCountSpin(int direction);

    QPointer<TolvaneCadDoc> m_document;
    const char* m_toolName;
    const char* m_countHeading;
    const char* m_radiusHeading;
};
