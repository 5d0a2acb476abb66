#pragma once
// The drawing objects of 3D components: gxCadModelPreview shows a component's shaded picture at
// its place and carries moves of the picture to the component; gxActiveComponentPreview stands
// in the drawing for the component being edited and draws the host's picture of it.
//
// Archive forms: "gxCadModelPreview" (schema 1): the gxCadBitmap record, uint32 version 1, the
// component UUID (16 bytes).  "gxActiveComponentPreview" (schema 1): the gxCadObject record,
// uint32 version 1.
#include "cad/gxCadBitmap.h"
#include "cad/gxComponentPreview.h"

class gxCadModelPreview : public gxCadBitmap, public gxComponentPreview {
    GX_DECLARE_SERIAL(gxCadModelPreview)
public:
    static constexpr uint32_t kVersion = 1;
    // Pictures hold about this many pixels, with this many empty ones round the component.
    static constexpr int kPicturePixels = 500000;
    static constexpr int kPictureBorder = 3;

    // Drawn only while its visible bit is set.
    gxCadModelPreview();
    // The component's picture over its box, through the host; no picture when it shows nothing.
    gxCadModelPreview(gxComponentHost& host, const UUID& componentId);

    void Serialize(Archive& ar) override;
    // A copy showing the same component (DuplicateComponent gives it one of its own).
    std::unique_ptr<gxCadObject> Clone() const override;
    bool IsComponentPreview() const override { return true; }
    bool HasProperties() const override { return false; }
    // Moves the component with the picture and draws it again; a preview without a component
    // stays where it is.
    void Transform(const geMatrix3& m) override;
    // The component is selected with its picture.
    void SetSelected(bool selected) override;
    bool IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const override;
    void CreateNewId() override;
    // Undo and redo put back a stored copy of the picture: the component follows it back to
    // the picture's place and size (moves and scales; a mirror is not seen).
    void OnRestored() override;

    gxCadObject* GetCadObject() override { return this; }
    bool RefreshPreview() override;
    void ReleaseImage() override;
};

class gxActiveComponentPreview : public gxCadObject {
    GX_DECLARE_SERIAL(gxActiveComponentPreview)
public:
    static constexpr uint32_t kVersion = 1;

    gxActiveComponentPreview();
    ~gxActiveComponentPreview() override;
    // How many exist: the model manager prepares the edited component's picture only while any do.
    static int LiveCount();

    void Serialize(Archive& ar) override;
    bool IsComponentPreview() const override { return true; }
    bool CanTransform(int) const override { return false; }
    bool HitTest(gxHitTestRequest&) const override { return false; }
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
};
