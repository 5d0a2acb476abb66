#pragma once
// "Draw Polygon" and "Draw Star": regular polygons and stars from a centre, a radius and a count,
// typed or from their tools' clicks and drags; a selected one of the form's kind is edited.
#include "cad/gxShapeFormLinks.h"
#include "forms/drawing/uiRegularShapeForm.h"

inline constexpr int kPolygonCommand = 32828;
inline constexpr int kPolygonDialogId = 478;
inline constexpr int kPolygonTitleId = 516; // "Draw Polygon"
inline constexpr int kPolygonUndoId = 514;  // "Create Polygon"
inline constexpr int kStarCommand = 33155;
inline constexpr int kStarDialogId = 479;
inline constexpr int kStarTitleId = 517; // "Draw Star"
inline constexpr int kStarUndoId = 515;  // "Create Star"

enum StarFormControl : int {
    kStarInnerPercent = 1576,
    kStarInnerPercentSpin = 1577,
};

class PolygonForm : public uiRegularShapeForm, public gxPolygonFormLink {
    Q_OBJECT
public:
    explicit PolygonForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    // What the polygon tool asks of the form.
    bool CanEdit(const gxCadObject* object) const override;
    void ReadFields() override { UpdateData(true); }
    void SetCentreAndRadius(const gePoint2& centre, double radius) override {
        SetCentreAndRadiusFields(centre, radius);
    }
    bool CreateAtPoint(const gePoint2& point, bool selectNew) override {
        return CreateShapeAt(point, selectNew);
    }
    int GetSides() const override { return m_count; }

protected:
    void ReadOwnFields() override {}
    void WriteOwnFields() override {}
    std::unique_ptr<gxCadObject> Build(const gePoint2& centre) const override;
    bool SelectedIsOwnShape() const override;
    bool LoadSelected() override;
    void EditSelected() override;
    int CreateUndoId() const override { return kPolygonUndoId; }
    void SaveSettings() const override;
};

class StarForm : public uiRegularShapeForm, public gxStarFormLink {
    Q_OBJECT
public:
    explicit StarForm(TolvaneFormHost& host, TolvaneCadDoc* document);

    // What the star tool asks of the form.
    bool CanEdit(const gxCadObject* object) const override;
    void ReadFields() override { UpdateData(true); }
    void SetCentreAndRadius(const gePoint2& centre, double radius) override {
        SetCentreAndRadiusFields(centre, radius);
    }
    bool CreateAtPoint(const gePoint2& point, bool selectNew) override {
        return CreateShapeAt(point, selectNew);
    }
    int GetPoints() const override { return m_count; }
    double GetInnerPercent() const override { return m_innerPercent; }

protected:
    void AddOwnControls(QGridLayout* grid, int& row) override;
    void ReadOwnFields() override;
    void WriteOwnFields() override;
    std::unique_ptr<gxCadObject> Build(const gePoint2& centre) const override;
    bool SelectedIsOwnShape() const override;
    bool LoadSelected() override;
    void EditSelected() override;
    int CreateUndoId() const override { return kStarUndoId; }
    void SaveSettings() const override;
    bool RewritesRaisedCount() const override { return false; }

private:
    void OnPercentSpin(int direction);

    double m_innerPercent = 50.0;
};
