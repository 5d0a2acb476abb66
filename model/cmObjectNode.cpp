/*
 * Gives a node of a height model its tilt, fade, transform and cached height range, samples it
 * into ranges and grey pictures, and reads and writes it. A height query enters CombineHeightAt,
 * which filters by visibility, marking and parent box, then passes a local point to the
 * overridable CombineLocalHeightAt. The properties layer changes values silently, while the node's
 * overrides go on to inform the tree found by climbing the parents. Tilt and fade are kept both as
 * points and as planes, and SetTransform and Serialize rebuild the planes. Range and preview
 * sampling share one cached range and need valid boxes beforehand.
 */
#include "model/cmObjectNode.h"

#include "geometry/utSerializeGeometry.h"
#include "model/cmGroupNode.h"
#include "model/cmIndexedImage.h"
#include "model/cmModelTree.h"
#include "model/cmParallelWork.h"
#include "platform/Archive.h"
#include "util/utParameterList.h"
#include "util/utUuid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

GX_IMPLEMENT_SERIAL_VERSIONABLE(cmObjectNode, SerialObject, 1)

namespace {
constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
// The sample of XY scale: the length of the transform's image of (0.7071, 0.7071).
constexpr double kXYScaleProbe = 0.7071;
// About this many samples cover a node for its height range.
constexpr double kHeightRangeSamples = 100000.0;
// A box thinner than this (job units) is not sampled.
constexpr double kThinnestSampledBox = 0.001;
// Key under which records before version 10 kept the preview id in the attribute list; Serialize
// moves it into m_previewId.
const char* const kPreviewAttribute = "ASSOCIATED_PREVIEW";

// Columns and rows of about `samples` square cells over a w x h box (job units).  False for a box
// too thin to sample, or so long and narrow that a side rounds to no cell: its other side would
// then pass what an int holds (a box read from a file may be anything), so nothing is cast before
// both sides are known to lie within 1 .. 2 * samples + 1.
bool FitSampleGrid(double w, double h, double samples, int& columns, int& rows) {
    // The lower limit also keeps zero and negative sides out of the divisions below.
    if (!std::isfinite(w) || !std::isfinite(h) || w < kThinnestSampledBox || h < kThinnestSampledBox)
        return false;
    // d is the unrounded column count and w / d the side of a square cell. For a 200 x 50 box and
    // 100 samples, d = sqrt(100 / 0.25) = 20, the side is 10, and the result is 20 columns by 5
    // rows.
    const double d = std::sqrt(samples / (h / w));
    const double across = w / (w / d) + 0.5, down = h / (w / d) + 0.5;
    const double most = std::min(2.0 * samples + 1.0, double(std::numeric_limits<int>::max()));
    // Written as a negated conjunction so that a NaN from the divisions fails the test too.
    if (!(across >= 1.0 && down >= 1.0 && across <= most && down <= most))
        return false;
    columns = int(across);
    rows = int(down);
    return true;
}

// Maps a direction, not a position: subtracting the image of the origin cancels the matrix's
// translation and leaves rotation, scale and shear.
geVector2 MapVector(const geMatrix3& m, const geVector2& v) {
    const gePoint2 a = m * gePoint2(v.x, v.y);
    const gePoint2 o = m * gePoint2(0.0, 0.0);
    return {a.x - o.x, a.y - o.y};
}

bool PointsUsable(const gePoint2& p1, const gePoint2& p2) {
    if (p1.IsInvalid() || p2.IsInvalid())
        return false;
    return std::hypot(p2.x - p1.x, p2.y - p1.y) > kCmCoincidentPoints;
}

// A zero vector comes back unchanged, which avoids dividing by zero; callers get a unit vector for
// anything else.
geVector3 Normalised(const geVector3& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0 ? geVector3(v.x / length, v.y / length, v.z / length) : v;
}

// Height of the plane over (x, y): the vertical line through the point, met behind or ahead.
bool PlaneHeightAt(const gePlane& plane, const gePoint2& p, double& z) {
    gePoint3 hit;
    // The line starts at z = 0, but the plane may lie below that, so hits behind the start have to
    // count as well.
    if (!plane.Intersect(gePoint3(p.x, p.y, 0.0), geVector3(0.0, 0.0, 1.0), hit, true))
        return false;
    z = hit.z;
    return true;
}

// The modes sampled as add while a range or preview is taken.
class MultiplyAsAdd {
public:
    // Sampling starts from an unset height, and CombineHeight leaves an unset height unset under
    // multiply, so a multiplying node would otherwise appear empty. The qualified call bypasses
    // the virtual override, so the tree hears nothing of this temporary change.
    explicit MultiplyAsAdd(cmObjectNode& node) : m_node(node), m_mode(node.GetCombineMode()) {
        if (m_mode == kCmMultiply)
            m_node.cmObjectNodeProperties::SetCombineMode(kCmAdd);
    }
    // Restores the saved mode on each way out of the enclosing scope, including early returns.
    ~MultiplyAsAdd() { m_node.cmObjectNodeProperties::SetCombineMode(m_mode); }

private:
    cmObjectNode& m_node;
    int m_mode;
};
} // namespace

float CombineHeight(float current, float h, int mode, float scale, float base, uint32_t colour,
                    uint32_t* colourOut) {
    if (IsUnsetHeight(h))
        return current;
    // With h = 2, scale = 1.5 and base = 1, v is 4. Over a current height of 10 that gives 14 for
    // add, 6 for subtract, 10 for merge, 4 for low and 40 for multiply. Over an unset height, add,
    // merge and low give 4, subtract gives -4, and multiply stays unset.
    const float v = h * scale + base;
    const bool currentUnset = IsUnsetHeight(current);
    float result;
    switch (mode) {
    case kCmAdd:
        result = currentUnset ? v : current + v;
        break;
    case kCmSubtract:
        result = currentUnset ? -v : current - v;
        break;
    case kCmMerge:
        // On a tie the current height and its colour stay. The negated test also keeps the current
        // height when v is NaN.
        if (!currentUnset && !(current < v))
            return current;
        result = v;
        break;
    case kCmLow:
        if (!currentUnset && !(current > v))
            return current;
        result = v;
        break;
    case kCmMultiply:
        return currentUnset ? current : current * v;
    default:
        return current;
    }
    // Reached when this component's value was taken; a losing merge or low has returned already,
    // so the colour below survives.
    if (colourOut && colour != kCmNoColour)
        *colourOut = colour;
    return result;
}

QString cmNodeIdText(const GUID& id) {
    return utUuidToString(id);
}

// ---- cmObjectNodeProperties --------------------------------------------------------------------

cmObjectNodeProperties::cmObjectNodeProperties() {
    m_tilt1.SetInvalid();
    m_tilt2.SetInvalid();
    m_fade1.SetInvalid();
    m_fade2.SetInvalid();
}

cmObjectNodeProperties::~cmObjectNodeProperties() = default;

void cmObjectNodeProperties::SetBaseHeight(float height) {
    // An effective height of 6 at XY scale 2 is stored as 3. If the node is later scaled to 4,
    // GetBaseHeight returns 12 without this field being touched.
    m_baseHeight = m_xyScale != 0.0f ? height / m_xyScale : height;
}

float cmObjectNodeProperties::GetBaseHeight() const {
    return m_baseHeight * m_xyScale;
}

bool cmObjectNodeProperties::HasPreviewId() const {
    return !utUuidIsNil(&m_previewId);
}

utParameterList& cmObjectNodeProperties::Attributes() {
    if (!m_attributes)
        m_attributes = std::make_unique<utParameterList>();
    return *m_attributes;
}

// Judged from the stored values and not from the plane, so Serialize can ask before any plane has
// been built. HasTilt is the test for a plane that exists.
bool cmObjectNodeProperties::IsTiltActive() const {
    return m_tiltEnabled && !m_tilt1.IsInvalid() && !m_tilt2.IsInvalid() && m_tiltAngle != 0.0;
}

bool cmObjectNodeProperties::IsFadeActive() const {
    return m_fadeEnabled && !m_fade1.IsInvalid() && !m_fade2.IsInvalid() && m_fadeAmount != 0.0;
}

// Converts a slope per parent unit into one per local unit, for points given in parent
// coordinates. Under a uniform scale of 2 the inverse halves lengths, so the result is 2. Unusable
// or collapsed points give the neutral factor 1.
double cmObjectNodeProperties::TiltScale(const gePoint2& p1, const gePoint2& p2) const {
    if (!PointsUsable(p1, p2))
        return 1.0;
    const gePoint2 a = m_inverse * p1;
    const gePoint2 b = m_inverse * p2;
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length == 0.0)
        return 1.0;
    const geVector2 d{(b.x - a.x) / length, (b.y - a.y) / length};
    const geVector2 image = MapVector(m_inverse, d);
    const double scale = std::hypot(image.x, image.y);
    return scale == 0.0 ? 1.0 : 1.0 / scale;
}

bool cmObjectNodeProperties::BuildTilt(const gePoint2& p1, const gePoint2& p2, double degrees) {
    // Tested before anything is stored, so unusable points leave the previous tilt in place.
    if (!PointsUsable(p1, p2))
        return false;
    const gePoint2 q1 = m_inverse * p1;
    const gePoint2 q2 = m_inverse * p2;
    m_tilt1 = q1;
    m_tilt2 = q2;
    m_tiltAngle = std::clamp(degrees, -kCmMaxTiltDegrees, kCmMaxTiltDegrees);
    m_tiltPlane.reset();
    const double length = std::hypot(q2.x - q1.x, q2.y - q1.y);
    if (length == 0.0)
        return false;
    const geVector3 s{(q2.x - q1.x) / length, (q2.y - q1.y) / length, 0.0};
    // Horizontal and perpendicular to the tilt direction: the plane stays level along n and rises
    // along s.
    const geVector3 n{s.y, -s.x, 0.0};
    const double k = TiltScale(p1, p2);
    // The rise for one local unit along s. With a uniform scale of 2 and 30 degrees it is 2 * 0.5
    // = 1, so a point 10 local units (20 parent units) from the first is lifted by 10. The sine is
    // used, not the tangent, and Serialize's conversion of old angles relies on that.
    const geVector3 rise{s.x, s.y, k * std::sin(m_tiltAngle * kDegreesToRadians)};
    // The plane passes through the first point at height 0, so points on the far side of it from
    // the second point are lowered.
    m_tiltPlane = std::make_unique<gePlane>(Normalised(Cross(rise, n)), gePoint3(q1.x, q1.y, 0.0));
    return true;
}

bool cmObjectNodeProperties::SetTilt(const gePoint2& p1, const gePoint2& p2, double degrees) {
    return BuildTilt(p1, p2, degrees);
}

bool cmObjectNodeProperties::BuildFade(double x1, double y1, double x2, double y2, double amount) {
    if (!PointsUsable({x1, y1}, {x2, y2}))
        return false;
    const gePoint2 q1 = m_inverse * gePoint2(x1, y1);
    const gePoint2 q2 = m_inverse * gePoint2(x2, y2);
    m_fadeAmount = std::clamp(amount, 0.0, 1.0);
    m_fade1 = q1;
    m_fade2 = q2;
    m_fadePlane.reset();
    // The drop belongs to the whole distance between the points, so d stays unnormalised.
    // Proportions along a line survive the transform, which is why no counterpart of TiltScale is
    // needed.
    const geVector3 d{q2.x - q1.x, q2.y - q1.y, -m_fadeAmount};
    const double length = std::hypot(d.x, d.y);
    if (length == 0.0)
        return false;
    const geVector3 n{d.y / length, -d.x / length, 0.0};
    // The plane stands at 1 over the first point. With amount 0.6 and points 10 local units apart
    // it reads 0.7 at 5, 0.4 at 10 and -0.2 at 20; ApplyFadeAndTilt clamps the last to 0.
    m_fadePlane = std::make_unique<gePlane>(Normalised(Cross(d, n)), gePoint3(q1.x, q1.y, 1.0));
    return true;
}

bool cmObjectNodeProperties::SetFade(double x1, double y1, double x2, double y2, double amount) {
    return BuildFade(x1, y1, x2, y2, amount);
}

void cmObjectNodeProperties::ApplyFadeAndTilt(float& h, float& base, const gePoint2& local) const {
    // The unset marker must pass through untouched, since scaling or raising it would turn it into
    // an apparent height.
    if (IsUnsetHeight(h))
        return;
    double z;
    if (m_fadeEnabled && m_fadePlane && PlaneHeightAt(*m_fadePlane, local, z)) {
        // Clamping holds full height before the first point. Past the second the fade keeps
        // falling until it reaches 0.
        const float f = float(std::clamp(z, 0.0, 1.0));
        h *= f;
        // The base fades along with h; otherwise the node would sink to its base instead of to
        // nothing.
        base *= f;
    }
    // Tilt comes after fade so that the lift itself is not faded. For h = 10, base = 2, a fade
    // factor of 0.5 and a tilt of 3, the outcome is h = 8 and base = 1.
    if (m_tiltEnabled && m_tiltPlane && PlaneHeightAt(*m_tiltPlane, local, z))
        h += float(z);
}

void cmObjectNodeProperties::CopyTo(cmObjectNodeProperties& other, unsigned groups) const {
    other.CopyFrom(*this, groups);
}

// Assigns fields directly, with no notice to a tree and nothing recomputed. Visibility, marking,
// the placeholder flag, the preview id and the cached height range belong to no group and keep
// their values.
void cmObjectNodeProperties::CopyFrom(const cmObjectNodeProperties& o, unsigned groups) {
    if (groups & kCmCopyId)
        m_id = o.m_id;
    if (groups & kCmCopyName)
        m_name = o.m_name;
    if (groups & kCmCopyCombineMode)
        m_combineMode = o.m_combineMode;
    if (groups & kCmCopyAppearance) {
        m_appearance = o.m_appearance;
        m_colour = o.m_colour;
    }
    if (groups & kCmCopyScales) {
        // The stored base and the XY scale travel together, so the effective base is preserved.
        // The scale is not part of the transform group: copying one group without the other can
        // leave matrix and scale disagreeing.
        m_heightScale = o.m_heightScale;
        m_baseHeight = o.m_baseHeight;
        m_xyScale = o.m_xyScale;
    }
    if (groups & kCmCopyTilt) {
        m_tiltEnabled = o.m_tiltEnabled;
        m_tiltAngle = o.m_tiltAngle;
        m_tilt1 = o.m_tilt1;
        m_tilt2 = o.m_tilt2;
        // Each node owns its plane, so the plane is duplicated; a source without one clears the
        // plane here.
        m_tiltPlane = o.m_tiltPlane ? std::make_unique<gePlane>(*o.m_tiltPlane) : nullptr;
    }
    if (groups & kCmCopyFade) {
        m_fadeEnabled = o.m_fadeEnabled;
        m_fadeAmount = o.m_fadeAmount;
        m_fade1 = o.m_fade1;
        m_fade2 = o.m_fade2;
        m_fadePlane = o.m_fadePlane ? std::make_unique<gePlane>(*o.m_fadePlane) : nullptr;
    }
    if (groups & kCmCopyAttributes) {
        m_attributes.reset();
        if (o.m_attributes) {
            m_attributes = std::make_unique<utParameterList>();
            m_attributes->CopyFrom(o.m_attributes.get());
        }
    }
    if (groups & kCmCopyTransform) {
        m_transform = o.m_transform;
        m_inverse = o.m_inverse;
        m_localBox = o.m_localBox;
        m_parentBox = o.m_parentBox;
    }
    if (groups & kCmCopyParent) {
        m_parent = o.m_parent;
        m_parentId = o.m_parentId;
    }
}

// ---- cmObjectNode ------------------------------------------------------------------------------

cmObjectNode::cmObjectNode() {
    InitialiseNew(kCmMerge, QString());
}

cmObjectNode::cmObjectNode(int combineMode, const QString& name) {
    InitialiseNew(combineMode, name);
}

cmObjectNode::~cmObjectNode() = default;

void cmObjectNode::InitialiseNew(int combineMode, const QString& name) {
    // The id must exist before the name, because an empty name falls back to the id's text.
    utUuidCreate(&m_id);
    m_combineMode = combineMode;
    m_name = name.isEmpty() ? cmNodeIdText(m_id) : name;
}

// Climbs from this node, itself included, to the first group that has an owning tree. The step
// limit ends the climb if the parent chain has become a loop.
cmModelTree* cmObjectNode::GetTree() const {
    const cmObjectNode* node = this;
    for (int step = 0; node && step <= kCmMaxTreeDepth; ++step) {
        if (const auto* group = dynamic_cast<const cmGroupNode*>(node); group && group->GetOwningTree())
            return group->GetOwningTree();
        node = node->GetParent();
    }
    return nullptr;
}

// Outside a tree this does nothing, so detached nodes can be edited freely; NotifyRenamed and
// NotifyIdChanged work the same way.
void cmObjectNode::NotifyChanged() {
    if (cmModelTree* tree = GetTree())
        tree->NotifyNodeChanged(m_id);
}

void cmObjectNode::NotifyRenamed() {
    if (cmModelTree* tree = GetTree())
        tree->NotifyNodeRenamed(m_id);
}

void cmObjectNode::NotifyIdChanged(const GUID& oldId) {
    if (cmModelTree* tree = GetTree())
        tree->NotifyNodeIdChanged(m_id, oldId);
}

void cmObjectNode::SetName(const QString& name) {
    cmObjectNodeProperties::SetName(name);
    NotifyRenamed();
}

void cmObjectNode::SetId(const GUID& id) {
    // Taken before the change because the tree is told both the old and the new id.
    const GUID old = m_id;
    cmObjectNodeProperties::SetId(id);
    NotifyIdChanged(old);
}

void cmObjectNode::SetCombineMode(int mode) {
    cmObjectNodeProperties::SetCombineMode(mode);
    NotifyChanged();
}

void cmObjectNode::SetBaseHeight(float height) {
    cmObjectNodeProperties::SetBaseHeight(height);
    // The cached range is sampled with the base included, so a new base makes it stale.
    UpdateHeightRange();
}

void cmObjectNode::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    cmObjectNodeProperties::SetVisible(visible);
    if (cmModelTree* tree = GetTree())
        tree->OnNodeVisibilityChanged(m_id, visible);
}

void cmObjectNode::SetTiltEnabled(bool enabled) {
    cmObjectNodeProperties::SetTiltEnabled(enabled);
    NotifyChanged();
}

bool cmObjectNode::SetTilt(const gePoint2& p1, const gePoint2& p2, double degrees) {
    // Builds directly and notifies on success, so a refused tilt causes no notice.
    if (!BuildTilt(p1, p2, degrees))
        return false;
    NotifyChanged();
    return true;
}

void cmObjectNode::SetFadeEnabled(bool enabled) {
    cmObjectNodeProperties::SetFadeEnabled(enabled);
    NotifyChanged();
}

bool cmObjectNode::SetFade(double x1, double y1, double x2, double y2, double amount) {
    if (!BuildFade(x1, y1, x2, y2, amount))
        return false;
    NotifyChanged();
    return true;
}

float cmObjectNode::CombineHeightAt(const gePoint2& p, float current, uint32_t* colourOut, bool includeHidden,
                                    bool markedOnly, const int* cell) const {
    if (!m_visible && !includeHidden)
        return current;
    // A node without a parent passes even when unmarked, so a marked-only query can start at the
    // root and reach its children.
    if (markedOnly && m_parent && !m_marked)
        return current;
    // Without a valid parent box the node contributes nothing, so bounds must be current before
    // heights are asked for.
    if (m_parentBox.IsInvalid() || !m_parentBox.IsInsideOrOn(p, 0.0))
        return current;
    return CombineLocalHeightAt(m_inverse * p, current, colourOut, includeHidden, markedOnly, cell);
}

void cmObjectNode::UpdateBounds() {
    // Cleared first because ComputeBounds may leave its argument alone, as the base version does;
    // the box then stays invalid.
    m_parentBox.SetInvalid();
    ComputeBounds(m_parentBox);
}

void cmObjectNode::ApplyTransform(const geMatrix3& m, bool notify) {
    // Multiplying on the left applies m after the present transform, in parent coordinates: moving
    // a node of scale 2 by 10 shifts it by 10 parent units, not 20.
    SetTransform(m * m_transform, notify);
}

void cmObjectNode::SetParent(cmGroupNode* parent) {
    // Pointer and id change together. This sets the link from child to parent and does not touch
    // the group's own list.
    m_parent = parent;
    if (parent)
        m_parentId = parent->GetId();
    else
        utUuidCreateNil(&m_parentId);
}

bool cmObjectNode::SetAppearance(int appearance) {
    const bool taken = appearance == kCmKeepColour || appearance == kCmOwnColour ||
                       (appearance == kCmTextured && HasTexture()) ||
                       (appearance == kCmGroupColour && dynamic_cast<const cmGroupNode*>(this));
    // A refused value does not keep the previous appearance; it falls back to keeping the colour
    // below.
    m_appearance = taken ? appearance : kCmKeepColour;
    return taken;
}

// Copies look and placement while this node keeps its own id, parent, attributes and visibility. A
// source height scale of 0 is ignored. The tree is told once, at the end.
void cmObjectNode::CopyPropertiesFrom(const cmObjectNode& o) {
    m_colour = o.m_colour;
    if (o.m_heightScale != 0.0f)
        m_heightScale = o.m_heightScale;
    cmObjectNodeProperties::SetBaseHeight(o.GetBaseHeight());
    SetTransform(o.m_transform, false);
    SetAppearance(o.m_appearance);
    // Tilt and fade are copied after SetTransform, which rescales the angle and rebuilds the
    // planes. In the reverse order the copied values would be altered by it.
    m_tiltEnabled = o.m_tiltEnabled;
    m_tiltAngle = o.m_tiltAngle;
    m_tilt1 = o.m_tilt1;
    m_tilt2 = o.m_tilt2;
    m_fadeAmount = o.m_fadeAmount;
    m_fadeEnabled = o.m_fadeEnabled;
    m_fade1 = o.m_fade1;
    m_fade2 = o.m_fade2;
    m_tiltPlane = o.m_tiltPlane ? std::make_unique<gePlane>(*o.m_tiltPlane) : nullptr;
    m_fadePlane = o.m_fadePlane ? std::make_unique<gePlane>(*o.m_fadePlane) : nullptr;
    m_combineMode = o.m_combineMode;
    m_name = o.m_name;
    NotifyChanged();
}

bool cmObjectNode::SetTransform(const geMatrix3& m, bool notify) {
    geMatrix3 inverse;
    // A matrix without an inverse is refused before any member changes, because each height query
    // needs the inverse.
    if (!m.Inverse(inverse))
        return false;
    m_transform = m;
    m_inverse = inverse;
    // Saved before m_xyScale is overwritten, since the tilt angle is multiplied by new scale over
    // old.
    const float old = m_xyScale;
    // The diagonal probe mixes both axes: factors of 1 and 3 give about sqrt((1 + 9) / 2) = 2.24.
    // Rotation and translation have no effect on it.
    const geVector2 probe = MapVector(m, {kXYScaleProbe, kXYScaleProbe});
    const float scale = float(std::hypot(probe.x, probe.y));
    if (scale > 0.0f)
        m_xyScale = scale;
    m_tiltAngle *= old != 0.0f ? double(m_xyScale) / double(old) : 1.0;
    if (!m_tilt1.IsInvalid())
        m_tilt1 = m * m_tilt1;
    if (!m_tilt2.IsInvalid())
        m_tilt2 = m * m_tilt2;
    if (!m_fade1.IsInvalid())
        m_fade1 = m * m_fade1;
    if (!m_fade2.IsInvalid())
        m_fade2 = m * m_fade2;
    // BuildTilt and BuildFade expect parent coordinates and map them back through m_inverse. The
    // new inverse must therefore be set, and the local points carried out through m, before these
    // calls.
    if (m_tiltPlane)
        BuildTilt(m_tilt1, m_tilt2, m_tiltAngle);
    if (m_fadePlane)
        BuildFade(m_fade1.x, m_fade1.y, m_fade2.x, m_fade2.y, m_fadeAmount);
    if (notify) {
        cmObjectNode* node = this;
        for (int step = 0; node->GetParent(); ++step) {
            if (step >= kCmMaxTreeDepth)
                return true; // a broken chain: the boxes stay as they were
            node = node->GetParent();
        }
        // Recomputing starts at the topmost node because a moved child can change the box of each
        // group above it.
        node->UpdateBounds();
    }
    return true;
}

void cmObjectNode::SetSelected(bool selected) {
    if (selected == m_selected)
        return;
    // The flag is set before the tree is told, so a call back with the same value returns at the
    // test above.
    m_selected = selected;
    if (m_parent)
        if (cmModelTree* tree = GetTree())
            tree->SelectNode(m_id, selected);
}

// Finds the ancestor, or this node, that sits directly under the group owning the tree. That
// owning group itself has no such node and gets null, as does a node outside a tree.
cmObjectNode* cmObjectNode::GetTopLevelNode() {
    cmObjectNode* node = this;
    for (int step = 0; node && step <= kCmMaxTreeDepth; ++step) {
        cmGroupNode* parent = node->GetParent();
        if (!parent)
            return nullptr;
        if (parent->GetOwningTree())
            return node;
        node = parent;
    }
    return nullptr;
}

// With its boxes invalid, the node gives no heights until they are computed again.
void cmObjectNode::ResetTransform() {
    m_transform = IdentityMatrix2D();
    m_inverse = IdentityMatrix2D();
    m_localBox.SetInvalid();
    m_parentBox.SetInvalid();
}

bool cmObjectNode::GetRealWorldBounds(geBox2& box, geMatrix3& ancestors) const {
    box.SetInvalid();
    if (m_localBox.IsInvalid() || m_parentBox.IsInvalid())
        return false;
    ancestors = IdentityMatrix2D();
    const cmObjectNode* node = m_parent;
    for (int step = 0; node; ++step) {
        if (step >= kCmMaxTreeDepth)
            return false;
        // Outer transforms go on the left: the point passes through the nearest parent first and
        // the root last.
        ancestors = node->GetTransform() * ancestors;
        node = node->GetParent();
    }
    const geMatrix3 toJob = ancestors * m_transform;
    // All four corners are needed because a rotation can make any of them an extreme. A 10 x 10
    // box turned by 45 degrees yields a box about 14.14 wide.
    for (const gePoint2& corner :
         {m_localBox.BLC(), m_localBox.BRC(), gePoint2(m_localBox.max.x, m_localBox.max.y),
          gePoint2(m_localBox.min.x, m_localBox.max.y)})
        box.Merge(toJob * corner);
    return true;
}

void cmObjectNode::GetHeightRange(float& low, float& high) const {
    const float base = GetBaseHeight();
    // An unset bound is passed on as it is, since subtracting the base would hide the marker from
    // callers.
    low = IsUnsetHeight(m_lowestHeight) ? m_lowestHeight : m_lowestHeight - base;
    high = IsUnsetHeight(m_highestHeight) ? m_highestHeight : m_highestHeight - base;
    if (!IsUnsetHeight(low) && !IsUnsetHeight(high)) {
        // With a cached 5 to 9 and a base of 2, the relative range 3 to 7 is widened to 0 to 7.
        // Likewise -4 to -1 becomes -4 to 0.
        if (low > 0.0f && high > 0.0f)
            low = 0.0f;
        if (low < 0.0f && high < 0.0f)
            high = 0.0f;
    }
}

void cmObjectNode::UpdateHeightRange() {
    // Cleared at the start, so each early return below leaves the node without a cached range
    // instead of with an old one.
    m_lowestHeight = m_highestHeight = kCmNoHeight;
    geBox2 box;
    geMatrix3 ancestors;
    if (!GetRealWorldBounds(box, ancestors))
        return;
    int columns = 0, rows = 0;
    // A 400 x 250 box gives 400 columns and 250 rows with a cell side of 1. The loops include both
    // ends, which makes 401 x 251 samples.
    if (!FitSampleGrid(box.XLength(), box.YLength(), kHeightRangeSamples, columns, rows))
        return;
    const double cell = box.XLength() / columns;
    // Samples are carried into the parent's coordinates through the ancestors' inverses.
    geMatrix3 toParent = IdentityMatrix2D();
    if (!ancestors.Inverse(toParent))
        return;
    // Must be in place before the parallel loop, whose threads all read the combine mode, and must
    // last until sampling ends.
    MultiplyAsAdd asAdd(*this);
    BeginEvaluation();
    float lowest = kCmNoHeight, highest = kCmNoHeight;
#pragma omp parallel for schedule(dynamic) if (cmWorthParallel(int64_t(rows + 1) * (columns + 1)))
    for (int j = 0; j <= rows; ++j) {
        float rowLow = kCmNoHeight, rowHigh = kCmNoHeight;
        for (int i = 0; i <= columns; ++i) {
            const gePoint2 p = toParent * gePoint2(box.min.x + i * cell, box.min.y + j * cell);
            const int at[2] = {i, j};
            // Starting from an unset height yields this node's own contribution. Hidden parts are
            // included, unlike in the first pass of RenderPreview.
            const float v = CombineHeightAt(p, kCmNoHeight, nullptr, true, false, at);
            // A NaN taken as the first value would stick, because comparisons with it are false
            // and std::min would keep returning it.
            if (IsUnsetHeight(v) || std::isnan(v))
                continue;
            rowLow = IsUnsetHeight(rowLow) ? v : std::min(rowLow, v);
            rowHigh = IsUnsetHeight(rowHigh) ? v : std::max(rowHigh, v);
        }
        // Each row gathers its own range, so threads meet in the critical section at most once per
        // row and not once per sample.
        if (IsUnsetHeight(rowLow))
            continue;
#pragma omp critical(cmObjectNodeRange)
        {
            lowest = IsUnsetHeight(lowest) ? rowLow : std::min(lowest, rowLow);
            highest = IsUnsetHeight(highest) ? rowHigh : std::max(highest, rowHigh);
        }
    }
    EndEvaluation();
    if (!IsUnsetHeight(lowest) && !IsUnsetHeight(highest)) {
        m_lowestHeight = lowest;
        m_highestHeight = highest;
    }
}

std::unique_ptr<cmIndexedImage> cmObjectNode::RenderPreview(int pixels, int border, geBox2& box) {
    // Works in two passes: a coarse grid over the whole box finds the part that shows heights,
    // then a second grid is fitted to that part and painted. Each return after BeginEvaluation has
    // to call EndEvaluation first.
    geBox2 bounds;
    geMatrix3 ancestors;
    if (pixels <= 0 || border < 0 || !GetRealWorldBounds(bounds, ancestors))
        return nullptr;
    // Picture columns and rows of about `pixels` cells over a box of that shape.
    int columns = 0, rows = 0;
    if (!FitSampleGrid(bounds.XLength(), bounds.YLength(), pixels, columns, rows))
        return nullptr;
    geMatrix3 toParent = IdentityMatrix2D();
    if (!ancestors.Inverse(toParent))
        return nullptr;
    const double cell = bounds.XLength() / columns;
    MultiplyAsAdd asAdd(*this);
    BeginEvaluation();
    // A preview that finds no heights thus also leaves the cached range empty. When it finds some,
    // the range covers visible parts alone.
    m_lowestHeight = m_highestHeight = kCmNoHeight;
    // First pass: where the visible component gives heights, and their range.
    float lowest = kCmNoHeight, highest = kCmNoHeight;
    geBox2 shown;
#pragma omp parallel for schedule(dynamic) if (cmWorthParallel(int64_t(rows) * columns))
    for (int j = 0; j < rows; ++j) {
        float rowLow = kCmNoHeight, rowHigh = kCmNoHeight;
        geBox2 rowBox;
        for (int i = 0; i < columns; ++i) {
            const gePoint2 at(bounds.min.x + i * cell, bounds.min.y + j * cell);
            const int index[2] = {i, j};
            const float v = CombineHeightAt(toParent * at, kCmNoHeight, nullptr, false, false, index);
            if (IsUnsetHeight(v) || std::isnan(v))
                continue;
            // Stored in job coordinates, although the height is asked for in the parent's.
            rowBox.Merge(at);
            rowLow = IsUnsetHeight(rowLow) ? v : std::min(rowLow, v);
            rowHigh = IsUnsetHeight(rowHigh) ? v : std::max(rowHigh, v);
        }
        if (IsUnsetHeight(rowLow))
            continue;
#pragma omp critical(cmObjectNodePreview)
        {
            shown.Merge(rowBox);
            lowest = IsUnsetHeight(lowest) ? rowLow : std::min(lowest, rowLow);
            highest = IsUnsetHeight(highest) ? rowHigh : std::max(highest, rowHigh);
        }
    }
    int innerColumns = 0, innerRows = 0;
    if (IsUnsetHeight(lowest) || shown.IsInvalid()) {
        EndEvaluation();
        return nullptr;
    }
    m_lowestHeight = lowest;
    m_highestHeight = highest;
    // A sample stands at the lower left corner of its cell, so the box is extended by one cell to
    // cover the last column and row. This also gives a single hit a box with some width.
    shown.max = gePoint2(shown.max.x + cell, shown.max.y + cell);
    if (!FitSampleGrid(shown.XLength(), shown.YLength(), pixels, innerColumns, innerRows)) {
        EndEvaluation();
        return nullptr;
    }
    // The sides are computed separately because rounding the counts can make the cells slightly
    // off square; this way they fill the box exactly.
    const double cellX = shown.XLength() / innerColumns, cellY = shown.YLength() / innerRows;
    box = geBox2(gePoint2(shown.min.x - border * cellX, shown.min.y - border * cellY),
                 gePoint2(shown.max.x + border * cellX, shown.max.y + border * cellY));
    auto image = std::make_unique<cmIndexedImage>(innerColumns + 2 * border, innerRows + 2 * border);
    int firstIndex = 5;
    // The range is spread over 245 steps from index 5. For heights from 10 to 59 a step is 0.2, so
    // a height of 34.5 lies 122.5 steps up and gets index 5 + 122 = 127.
    float step = (highest - lowest) / 245.0f;
    // A flat component has a zero step, which would be divided by below. It is drawn in the single
    // grey 100 instead.
    if (!(step > 0.0f)) {
        firstIndex = 100;
        step = 1.0f;
    }
    image->palette[0] = {0, 255, 0, 0};
    // Each index from 1 up is its own grey level, so pixel values can be read directly as
    // brightness.
    for (int i = 1; i < 256; ++i)
        image->palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
    const int width = image->width, height = image->height;
    uint8_t* out = image->pixels.data();
    // Second pass: every pixel's centre.
#pragma omp parallel for schedule(dynamic) if (cmWorthParallel(int64_t(width) * height))
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const gePoint2 at(box.min.x + (i + 0.5) * cellX, box.min.y + (j + 0.5) * cellY);
            const int index[2] = {i, j};
            // Hidden parts are painted here although they did not help to find the box, so a
            // height may fall outside lowest to highest.
            const float v = CombineHeightAt(toParent * at, kCmNoHeight, nullptr, true, false, index);
            // Each pixel belongs to one loop iteration, so the threads write without a lock.
            uint8_t& pixel = out[size_t(j) * size_t(width) + size_t(i)];
            if (IsUnsetHeight(v) || std::isnan(v))
                pixel = 0;
            else {
                // Heights below the range take the first index. Those far above are cut to 256
                // steps before the conversion, which keeps the int in range, and then to index
                // 255.
                const float steps = (v - lowest) / step;
                pixel =
                    uint8_t(std::min(255, firstIndex + (steps > 0.0f ? int(std::min(steps, 256.0f)) : 0)));
            }
        }
    EndEvaluation();
    image->transparentIndex = 0;
    image->transparentColour = kCmUndefinedPictureGreen;
    return image;
}

// ---- archive -----------------------------------------------------------------------------------

void cmObjectNode::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        // The order of the writes is the file format. A new field needs a higher kVersion and a
        // matching version test in the reading half below.
        ar << kVersion << m_id << m_placeholder << int32_t(m_combineMode);
        utSerializeMatrix3(m_transform, ar);
        utSerializeMatrix3(m_inverse, ar);
        ar.WriteObject(m_parent);
        utSerializeBox2(m_localBox, ar);
        utSerializeBox2(m_parentBox, ar);
        ar << m_heightScale << m_baseHeight;
        ar.WriteObject(m_attributes.get());
        ar << m_colour << m_colour << m_xyScale;
        ar << m_tiltEnabled << m_tiltAngle;
        utSerializePoint2(m_tilt1, ar);
        utSerializePoint2(m_tilt2, ar);
        ar << m_fadeEnabled << m_fadeAmount;
        utSerializePoint2(m_fade1, ar);
        utSerializePoint2(m_fade2, ar);
        ar << m_name << m_visible << int32_t(m_appearance) << m_previewId << m_lowestHeight
           << m_highestHeight;
        return;
    }
    // Fields that an older record lacks are skipped and keep the values the node already has.
    const int32_t version = ar.ReadVersion(kVersion, "cmObjectNode::Serialize");
    ar >> m_id >> m_placeholder;
    m_combineMode = ar.Read<int32_t>();
    utSerializeMatrix3(m_transform, ar);
    utSerializeMatrix3(m_inverse, ar);
    // The parent is only named here; the tree links parents once every node has been read.
    m_parent = nullptr;
    if (const cmGroupNode* parent = ar.ReadPooledObject<cmGroupNode>())
        m_parentId = parent->GetId();
    else
        utUuidCreateNil(&m_parentId);
    utSerializeBox2(m_localBox, ar);
    utSerializeBox2(m_parentBox, ar);
    ar >> m_heightScale >> m_baseHeight;
    m_attributes.reset(ar.ReadObject<utParameterList>());
    if (version >= 2)
        ar >> m_colour;
    // The second copy of the colour is read and dropped, to keep the stream in step with what is
    // written.
    if (version >= 3)
        ar.Read<uint32_t>();
    if (version >= 4)
        ar >> m_xyScale;
    if (version >= 5) {
        ar >> m_tiltEnabled >> m_tiltAngle;
        utSerializePoint2(m_tilt1, ar);
        utSerializePoint2(m_tilt2, ar);
        // Planes are not stored but rebuilt from the points. This depends on the transform and its
        // inverse having been read above.
        m_tiltPlane.reset();
        if (IsTiltActive()) {
            // The file holds local points, while BuildTilt takes parent coordinates.
            const gePoint2 p1 = m_transform * m_tilt1, p2 = m_transform * m_tilt2;
            double angle = m_tiltAngle;
            // BuildTilt multiplies the sine by TiltScale, so the old angle's sine is divided by it
            // first. At scale 2, 30 degrees becomes asin(0.25), about 14.5 degrees, and the plane
            // again rises 2 * 0.25 = 0.5 per local unit.
            if (version < 9) {
                // Older files stored the angle along the unscaled node; a shrunk node would ask
                // for a sine above 1 here.
                const double sine = std::sin(angle * kDegreesToRadians) / TiltScale(p1, p2);
                angle = std::asin(std::clamp(sine, -1.0, 1.0)) / kDegreesToRadians;
            }
            BuildTilt(p1, p2, angle);
        }
        ar >> m_fadeEnabled >> m_fadeAmount;
        utSerializePoint2(m_fade1, ar);
        utSerializePoint2(m_fade2, ar);
        m_fadePlane.reset();
        if (IsFadeActive()) {
            const gePoint2 p1 = m_transform * m_fade1, p2 = m_transform * m_fade2;
            BuildFade(p1.x, p1.y, p2.x, p2.y, m_fadeAmount);
        }
    }
    if (version >= 6)
        ar >> m_name;
    if (version >= 7)
        ar >> m_visible;
    // Before version 8 the appearance was implied by the colour: the no-colour word meant keeping
    // the colour below, and it is replaced by the default grey so that m_colour holds a real
    // colour.
    if (version >= 8) {
        m_appearance = ar.Read<int32_t>();
    } else if (m_colour == kCmNoColour) {
        m_appearance = kCmKeepColour;
        m_colour = kCmDefaultNodeColour;
    } else {
        m_appearance = kCmOwnColour;
    }
    if (version >= 10) {
        ar >> m_previewId;
    } else if (m_attributes) {
        const QString key = QString::fromLatin1(kPreviewAttribute);
        if (m_attributes->ParameterExists(key, UTP_UUID)) {
            m_previewId = m_attributes->GetUuid(key, GUID{}, false);
            // Removed once moved, so the id lives in one place; a list left empty by this is
            // dropped altogether.
            m_attributes->DeleteParameter(key, UTP_UUID);
            if (m_attributes->IsEmpty())
                m_attributes.reset();
        }
    }
    if (version >= 11)
        ar >> m_lowestHeight >> m_highestHeight;
    // Checked after the last field, so that the whole record is covered before the tree can use
    // the node.
    if (!IsReadNodeSane())
        throw ArchiveError("cmObjectNode::Serialize - invalid values");
}

bool cmObjectNode::IsReadNodeSane() const {
    // Every later evaluation turns these into cell indices and sample counts.
    const auto finite = [](double v) { return std::isfinite(v); };
    for (const geMatrix3* m : {&m_transform, &m_inverse})
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (!finite((*m)[r][c]))
                    return false;
    for (const geBox2* box : {&m_localBox, &m_parentBox})
        if (!box->IsInvalid() &&
            !(finite(box->min.x) && finite(box->min.y) && finite(box->max.x) && finite(box->max.y)))
            return false;
    for (const gePoint2* p : {&m_tilt1, &m_tilt2, &m_fade1, &m_fade2})
        if (!p->IsInvalid() && !(finite(p->x) && finite(p->y)))
            return false;
    return finite(m_heightScale) && finite(m_baseHeight) && finite(m_xyScale) && finite(m_tiltAngle) &&
           finite(m_fadeAmount) && finite(m_lowestHeight) && finite(m_highestHeight);
}
