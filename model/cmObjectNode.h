#pragma once
// A 3D component: a node of the component tree (cmModelTree).  cmObjectNodeProperties holds what
// every component has (identity, name, combine mode, scales, base height, appearance, tilt, fade,
// transform, bounds, parent); cmObjectNode adds the operations through which the tree evaluates
// heights, bounds and textures without knowing the node's class.
//
// Coordinates: the transform maps node-local XY to the parent's XY (job units); heights are in
// job units.  The base height is stored divided by the XY scale, so scaling a node scales its
// base with it: the effective base is stored value x XY scale.  The tilt and fade points are held
// in node-local coordinates; the tilt angle is in degrees (-80 ... 80, positive rising from the
// first point towards the second).
//
// Every evaluation of heights is bracketed by BeginEvaluation and EndEvaluation (instances resolve
// their model between them).  Between the two the evaluation is reentrant: CombineHeightAt reads
// the tree and writes only its outputs, so rows of a grid may be evaluated on several threads.
//
// Archive (cmObjectNode::Serialize, version 11): id, placeholder, combine mode, transform,
// inverse, parent (object reference), local box, parent box, height scale, stored base height,
// attributes (object reference), colour twice, XY scale, tilt (enabled, angle, two points), fade
// (enabled, amount, two points), name, visible, appearance, preview id, cached range.  On reading,
// the parent is only named (its id): the tree sets parents once the whole tree is read.
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "geometry/gePlane.h"
#include "geometry/gePoint2.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"
#include "util/utFloatGrid.h"

#include <QString>
#include <cstdint>
#include <memory>

class Archive;
class cmGroupNode;
struct cmIndexedImage;
class cmModelTree;
class utParameterList;

inline constexpr float kCmNoHeight = utFloatGrid::kNoHeight;
// A colour word (0x00BBGGRR) that means "no colour": the colour below stays.
inline constexpr uint32_t kCmNoColour = 0xFEFFFFFF;
inline constexpr uint32_t kCmDefaultNodeColour = 0x007F7F7F;
// The colour (0x00BBGGRR) of the transparent index 0 in the pictures of components and grids.
inline constexpr uint32_t kCmUndefinedPictureGreen = 0x0000FF00;
// Points this close (job units) count as one, for tilt and fade.
inline constexpr double kCmCoincidentPoints = 1e-5;
inline constexpr double kCmMaxTiltDegrees = 80.0;
// Parent chains longer than this are broken trees.
inline constexpr int kCmMaxTreeDepth = 100;

inline bool IsUnsetHeight(float h) {
    return h == kCmNoHeight;
}

// How a component's heights meet those below it.
enum cmCombine : int { kCmAdd = 0, kCmSubtract = 1, kCmMerge = 2, kCmLow = 3, kCmMultiply = 4 };
// Which colour a component gives the composite.
enum cmAppearance : int { kCmKeepColour = 0, kCmOwnColour = 1, kCmTextured = 2, kCmGroupColour = 3 };

// The one combine rule: h (undefined: current is returned) scaled and raised by the base, then
// combined with `current` by `mode`.  Where the component's value is taken (add, subtract, a
// winning merge or low) and `colour` is a colour, *colourOut takes it.  Multiply never colours.
float CombineHeight(float current, float h, int mode, float scale, float base, uint32_t colour,
                    uint32_t* colourOut);

// The parts of CopyTo / CopyFrom.
enum cmPropertyGroup : unsigned {
    kCmCopyId = 0x001,
    kCmCopyName = 0x002,
    kCmCopyCombineMode = 0x004,
    kCmCopyAppearance = 0x008,
    kCmCopyScales = 0x010,
    kCmCopyTilt = 0x020,
    kCmCopyFade = 0x040,
    kCmCopyAttributes = 0x080,
    kCmCopyTransform = 0x100,
    kCmCopyParent = 0x200,
};

class cmObjectNodeProperties {
public:
    cmObjectNodeProperties();
    cmObjectNodeProperties(const cmObjectNodeProperties&) = delete;
    cmObjectNodeProperties& operator=(const cmObjectNodeProperties&) = delete;
    virtual ~cmObjectNodeProperties();

    // The setters a node overrides to tell its tree.
    virtual void SetName(const QString& name) { m_name = name; }
    virtual void SetId(const GUID& id) { m_id = id; }
    virtual void SetCombineMode(int mode) { m_combineMode = mode; }
    // Effective base height (job units); stored divided by the XY scale.
    virtual void SetBaseHeight(float height);
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual bool IsVisible() const { return m_visible; }
    virtual bool HasTilt() const { return m_tiltEnabled && m_tiltPlane; }
    virtual void SetTiltEnabled(bool enabled) { m_tiltEnabled = enabled; }
    virtual bool IsTiltEnabled() const { return m_tiltEnabled; }
    // Points in parent coordinates; the angle (degrees) is clamped to +-80.  False, nothing
    // changed, for an invalid point or points closer than kCmCoincidentPoints.
    virtual bool SetTilt(const gePoint2& p1, const gePoint2& p2, double degrees);
    virtual bool HasFade() const { return m_fadeEnabled && m_fadePlane; }
    virtual void SetFadeEnabled(bool enabled) { m_fadeEnabled = enabled; }
    virtual bool IsFadeEnabled() const { return m_fadeEnabled; }
    // Heights fall linearly from full over the first point to (1 - amount) over the second
    // (parent coordinates); amount clamped to 0 ... 1.
    virtual bool SetFade(double x1, double y1, double x2, double y2, double amount);
    virtual void SetMarked(bool marked) { m_marked = marked; }

    const GUID& GetId() const { return m_id; }
    const QString& GetName() const { return m_name; }
    int GetCombineMode() const { return m_combineMode; }
    float GetBaseHeight() const;
    float GetStoredBaseHeight() const { return m_baseHeight; }
    // The stored value as it is (undo snapshots, restoring after a bake).
    void SetStoredBaseHeight(float stored) { m_baseHeight = stored; }
    float GetHeightScale() const { return m_heightScale; }
    void SetHeightScale(float scale) { m_heightScale = scale; }
    float GetXYScale() const { return m_xyScale; }
    int GetAppearance() const { return m_appearance; }
    uint32_t GetColour() const { return m_colour; }
    void SetColour(uint32_t colour) { m_colour = colour; }
    bool IsMarked() const { return m_marked; }
    bool IsPlaceholder() const { return m_placeholder; }
    void SetPlaceholder(bool placeholder) { m_placeholder = placeholder; }
    double GetTiltAngle() const { return m_tiltAngle; }
    const gePoint2& GetTiltPoint(int which) const { return which == 0 ? m_tilt1 : m_tilt2; }
    double GetFadeAmount() const { return m_fadeAmount; }
    const gePoint2& GetFadePoint(int which) const { return which == 0 ? m_fade1 : m_fade2; }
    const geMatrix3& GetTransform() const { return m_transform; }
    const geMatrix3& GetInverseTransform() const { return m_inverse; }
    const geBox2& GetLocalBox() const { return m_localBox; }
    const geBox2& GetParentBox() const { return m_parentBox; }
    cmGroupNode* GetParent() const { return m_parent; }
    const GUID& GetParentId() const { return m_parentId; }
    const GUID& GetPreviewId() const { return m_previewId; }
    void SetPreviewId(const GUID& id) { m_previewId = id; }
    bool HasPreviewId() const;
    utParameterList* GetAttributes() const { return m_attributes.get(); }
    // Made on first use.
    utParameterList& Attributes();

    // Tilt enabled, both points valid and an angle; fade enabled, both points valid and an amount.
    bool IsTiltActive() const;
    bool IsFadeActive() const;
    // Fade scales h and base by the fade plane's height (0 ... 1); tilt then adds its plane's
    // height.  Nothing for an undefined h.  `local` in node-local coordinates.
    void ApplyFadeAndTilt(float& h, float& base, const gePoint2& local) const;

    void CopyTo(cmObjectNodeProperties& other, unsigned groups) const;
    void CopyFrom(const cmObjectNodeProperties& other, unsigned groups);

protected:
    // 1 / the length of the inverse transform's image of the unit direction p1 -> p2.
    double TiltScale(const gePoint2& p1, const gePoint2& p2) const;
    // Without telling anyone (the setters above are the node's notices).
    bool BuildTilt(const gePoint2& p1, const gePoint2& p2, double degrees);
    bool BuildFade(double x1, double y1, double x2, double y2, double amount);

    GUID m_id{};
    QString m_name;
    int m_combineMode = kCmMerge;
    bool m_placeholder = false;
    bool m_visible = true;
    bool m_marked = false;
    float m_heightScale = 1.0f;
    float m_baseHeight = 0.0f; // stored: effective / XY scale
    float m_xyScale = 1.0f;
    int m_appearance = kCmKeepColour;
    uint32_t m_colour = kCmDefaultNodeColour;
    bool m_tiltEnabled = false;
    double m_tiltAngle = 0.0; // degrees
    gePoint2 m_tilt1, m_tilt2;
    std::unique_ptr<gePlane> m_tiltPlane;
    bool m_fadeEnabled = false;
    double m_fadeAmount = 0.5;
    gePoint2 m_fade1, m_fade2;
    std::unique_ptr<gePlane> m_fadePlane;
    std::unique_ptr<utParameterList> m_attributes;
    geMatrix3 m_transform = IdentityMatrix2D();
    geMatrix3 m_inverse = IdentityMatrix2D();
    geBox2 m_localBox;
    geBox2 m_parentBox;
    cmGroupNode* m_parent = nullptr; // not owned
    GUID m_parentId{};
    GUID m_previewId{};
    float m_lowestHeight = kCmNoHeight;
    float m_highestHeight = kCmNoHeight;
};

class cmObjectNode : public SerialObject, public cmObjectNodeProperties {
    GX_DECLARE_SERIAL(cmObjectNode)
public:
    static constexpr int32_t kVersion = 11;

    cmObjectNode();
    cmObjectNode(int combineMode, const QString& name);
    ~cmObjectNode() override;

    void Serialize(Archive& ar) override;

    // ---- notifying setters ---------------------------------------------------------------------
    void SetName(const QString& name) override;
    void SetId(const GUID& id) override;
    void SetCombineMode(int mode) override;
    void SetBaseHeight(float height) override;
    void SetVisible(bool visible) override;
    void SetTiltEnabled(bool enabled) override;
    bool SetTilt(const gePoint2& p1, const gePoint2& p2, double degrees) override;
    void SetFadeEnabled(bool enabled) override;
    bool SetFade(double x1, double y1, double x2, double y2, double amount) override;

    // ---- the node operations -------------------------------------------------------------------
    virtual bool IsInvalid() const { return false; }
    virtual bool IsReferenceNull() const { return false; }
    // p in the parent's coordinates; `cell` is the grid cell being evaluated (may be null).
    // `colourOut` may be null.  Hidden nodes count only with `includeHidden`; with `markedOnly`
    // a node that has a parent and is not marked gives nothing.
    virtual float CombineHeightAt(const gePoint2& p, float current, uint32_t* colourOut, bool includeHidden,
                                  bool markedOnly, const int* cell) const;
    virtual void UpdateBounds();
    virtual void ApplyTransform(const geMatrix3& m, bool notify);
    virtual void SetParent(cmGroupNode* parent);
    virtual bool ReferencesModel(const GUID&) const { return false; }
    virtual std::unique_ptr<cmObjectNode> Clone() const { return nullptr; }
    virtual void CopyPropertiesFrom(const cmObjectNode& other);
    virtual int64_t GetMemorySize() const { return int64_t(sizeof(cmObjectNode)); }
    // 0 and 1 always; 2 only with a texture; 3 only on a group.  A refused value sets 0, false.
    virtual bool SetAppearance(int appearance);
    virtual bool CanTakeTexture() const { return false; }
    virtual bool IsTextured() const { return false; }
    virtual bool HasTexture() const { return false; }
    virtual void ClearTexture() {}
    virtual QString GetTextureFileName() const { return {}; }
    virtual QString GetTextureName() const { return {}; }
    virtual void ComputeBounds(geBox2&) {}
    virtual void BeginEvaluation() {}
    virtual void EndEvaluation() {}
    // The box of the node in job coordinates and the product of its ancestors' transforms.
    virtual bool GetRealWorldBounds(geBox2& box, geMatrix3& ancestors) const;
    virtual float CombineLocalHeightAt(const gePoint2& local, float current, uint32_t* colourOut,
                                       bool includeHidden, bool markedOnly, const int* cell) const {
        return current;
    }
    // Only invertible matrices are taken (false otherwise); tilt and fade follow the new
    // transform; with `notify` the boxes of the whole tree are recomputed.
    virtual bool SetTransform(const geMatrix3& m, bool notify);

    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    cmObjectNode* GetTopLevelNode();
    // Identity transform, both boxes empty (the XY scale stays).
    void ResetTransform();
    // The tree of the root this node hangs from; null outside a tree.
    cmModelTree* GetTree() const;
    // The cached sampled range relative to the effective base, always reaching the base.
    void GetHeightRange(float& low, float& high) const;
    bool HasCachedHeightRange() const {
        return !IsUnsetHeight(m_lowestHeight) && !IsUnsetHeight(m_highestHeight);
    }
    // Samples about 100,000 points of the node's box (multiply counted as add).
    void UpdateHeightRange();
    // The component's grey picture for the drawing: about `pixels` pixels over the part of its
    // box where it gives heights (hidden parts skipped when finding it), grown by `border` pixels
    // on every side; `box` (job units) takes the picture's extent.  Row 0 is the lowest Y; index 0
    // (pure green) is transparent, heights climb from 5 to 250.  Null when it shows nothing.
    // Refreshes the cached height range.
    std::unique_ptr<cmIndexedImage> RenderPreview(int pixels, int border, geBox2& box);

    // For the tree's reading: the parent named by the record, set only once the tree is whole.
    void AdoptParentAfterLoad(cmGroupNode* parent) { SetParent(parent); }

protected:
    void NotifyChanged();
    void NotifyRenamed();
    void NotifyIdChanged(const GUID& oldId);

private:
    void InitialiseNew(int combineMode, const QString& name);
    // Every number read is finite (an invalid point or box counts as unset).
    bool IsReadNodeSane() const;

    bool m_selected = false;
};

// The name of a node read or made without one: the text of its id.
QString cmNodeIdText(const GUID& id);
