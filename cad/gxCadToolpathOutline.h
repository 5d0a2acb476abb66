#pragma once
// Stands on the drawing for toolpaths imported from the 3D sibling's files: a group of the
// vectors outlining what they cut, optionally a picture of them placed by a rectangle frame,
// and the UUIDs of the toolpaths.  Moving or mirroring the outline moves the toolpaths with it,
// through a transformer the toolpath manager installs (machining sits above the drawing).  The
// picture shows grey, tinted while selected.
//
// Archive form (class "gxCadToolpathOutline", schema 1): the gxCadObjectGroup record, then
// uint32 version 2; int32 id count and the 16-byte ids; byte show picture; the frame (object
// reference, may be null); byte has picture; when it has one int32 format 1 (an 8-bit BMP file),
// int32 byte count N and N bytes (never compressed); int32 tint state (from 2).  The count and
// N are bounded by the bytes left and the picture must decode; anything else fails the load.
#include "cad/gxBitmapImage.h"
#include "cad/gxCadObjectGroup.h"

#include <functional>
#include <memory>
#include <vector>

class gxCadContour;

class gxCadToolpathOutline : public gxCadObjectGroup {
    GX_DECLARE_SERIAL(gxCadToolpathOutline)
public:
    static constexpr uint32_t kVersion = 2;
    static constexpr int32_t kBmpFormat = 1;
    // Selected pictures are tinted by this much on blue (and red in state 2).
    static constexpr int kTint = 40;
    enum TintState : int32_t { kGrey = 0, kTinted = 1, kTintedWithHandles = 2 };

    // Moves one toolpath by the matrix; false when there is no such toolpath.
    using Transformer = std::function<bool(const UUID& toolpathId, const geMatrix3& matrix)>;
    static void SetToolpathTransformer(Transformer transformer);

    gxCadToolpathOutline();
    ~gxCadToolpathOutline() override;

    void Serialize(Archive& ar) override;
    // Outlines are copied with CopyOutline.
    std::unique_ptr<gxCadObject> Clone() const override { return nullptr; }
    // A new outline with clones of the members, the picture and the frame; no toolpath ids.
    std::unique_ptr<gxCadToolpathOutline> CopyOutline() const;

    // Like a bitmap's, without colour reduction.  False (picture dropped) for null or a size not
    // above 0.
    bool SetImage(std::unique_ptr<gxBitmapImage> image, const gePoint2& origin, double width, double height,
                  double frameTolerance, bool showImage);
    void AddToolpathId(const UUID& id) { m_toolpathIds.push_back(id); }
    const std::vector<UUID>& GetToolpathIds() const { return m_toolpathIds; }
    const gxBitmapImage* GetImage() const { return m_image.get(); }
    // Where the picture lies: its frame's box; empty without a picture.
    geBox2 GetImageBox() const;
    bool IsShowingImage() const { return m_showImage; }

    // Moves and mirrors only.
    bool CanTransform(int kind) const override;
    void Transform(const geMatrix3& m) override;
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
    bool HitTest(gxHitTestRequest& request) const override;
    void RecalcBounds() const override;

private:
    // The picture's palette for the tint state: grey, or tinted while selected.
    gxPalette ShownPalette() const;

    std::vector<UUID> m_toolpathIds;
    std::unique_ptr<gxBitmapImage> m_image;
    std::unique_ptr<gxCadContour> m_frame;
    bool m_showImage = true;
    mutable int32_t m_tintState = kGrey; // follows the selection as drawn
};
