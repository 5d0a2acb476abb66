/*
 * Lets several placed instances share one model node, found by id in the tree. Height, bounds and
 * texture questions go to that model, and the instance applies its own scale, tilt, fade, colour
 * and combine mode to the height. BeginEvaluation caches the model pointer that
 * CombineLocalHeightAt depends on, and EndEvaluation drops it.
 */
#include "model/cmInstanceNode.h"

#include "model/cmModelTree.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

GX_IMPLEMENT_SERIAL_VERSIONABLE(cmInstanceNode, cmObjectNode, 1)

namespace {
// All four corners are mapped because a rotation moves the extremes: the square (0,0) to (1,1)
// turned by 45 degrees spans x from -0.71 to 0.71, though its min and max corners both land on x =
// 0.
geBox2 MapInstanceBox(const geMatrix3& m, const geBox2& box) {
    geBox2 out;
    for (const gePoint2& corner :
         {box.BLC(), box.BRC(), gePoint2(box.max.x, box.max.y), gePoint2(box.min.x, box.max.y)})
        out.Merge(m * corner);
    return out;
}
} // namespace

cmInstanceNode::cmInstanceNode() = default;

cmInstanceNode::cmInstanceNode(const GUID& modelId, const cmObjectNode* source, cmModelTree* tree)
    : m_modelId(modelId) {
    if (!tree || utUuidIsNil(&modelId))
        return;
    tree->AddReference(modelId);
    if (source)
        CopyPropertiesFrom(*source);
    else if (const cmObjectNode* model = tree->FindModelNode(modelId))
        CopyPropertiesFrom(*model);
}

cmInstanceNode::~cmInstanceNode() {
    if (GetParent() && !utUuidIsNil(&m_modelId))
        if (cmModelTree* tree = GetTree())
            tree->ReleaseReference(m_modelId, true);
}

bool cmInstanceNode::IsReferenceNull() const {
    return utUuidIsNil(&m_modelId);
}

cmObjectNode* cmInstanceNode::GetReferencedNode() const {
    if (m_referenced)
        return m_referenced;
    if (utUuidIsNil(&m_modelId))
        return nullptr;
    const cmModelTree* tree = GetTree();
    return tree ? tree->FindModelNode(m_modelId) : nullptr;
}

void cmInstanceNode::AddReference(cmModelTree& tree) {
    tree.AddReference(m_modelId);
}

void cmInstanceNode::ReleaseReference(cmModelTree& tree) {
    tree.ReleaseReference(m_modelId, false);
}

// Leaves the tree's count alone; the destructor then finds a nil id and releases nothing.
void cmInstanceNode::ClearReference() {
    utUuidCreateNil(&m_modelId);
}

std::unique_ptr<cmObjectNode> cmInstanceNode::Clone() const {
    auto copy = std::make_unique<cmInstanceNode>(m_modelId, this, GetTree());
    // Without a tree the constructor returns before copying any properties, so they are copied
    // here.
    if (!GetTree())
        copy->CopyPropertiesFrom(*this);
    return copy;
}

bool cmInstanceNode::SetAppearance(int appearance) {
    const bool taken = cmObjectNode::SetAppearance(appearance);
    cmObjectNode* model = GetReferencedNode();
    if (!model)
        return false;
    // The model gets the value the base call left in m_appearance, not the argument, and other
    // instances of the model share the change.
    model->SetAppearance(m_appearance);
    return taken;
}

bool cmInstanceNode::CanTakeTexture() const {
    const cmObjectNode* model = GetReferencedNode();
    return model && model->CanTakeTexture();
}

bool cmInstanceNode::IsTextured() const {
    const cmObjectNode* model = GetReferencedNode();
    return m_appearance == kCmTextured && model && model->IsTextured();
}

bool cmInstanceNode::HasTexture() const {
    const cmObjectNode* model = GetReferencedNode();
    return model && model->HasTexture();
}

void cmInstanceNode::ClearTexture() {
    if (cmObjectNode* model = GetReferencedNode())
        model->ClearTexture();
    if (m_appearance == kCmTextured)
        m_appearance = kCmKeepColour;
}

QString cmInstanceNode::GetTextureFileName() const {
    const cmObjectNode* model = GetReferencedNode();
    return model ? model->GetTextureFileName() : QString();
}

QString cmInstanceNode::GetTextureName() const {
    const cmObjectNode* model = GetReferencedNode();
    return model ? model->GetTextureName() : QString();
}

void cmInstanceNode::ComputeBounds(geBox2& out) {
    out.SetInvalid();
    cmObjectNode* model = GetReferencedNode();
    if (!model)
        return;
    geBox2 scratch;
    model->ComputeBounds(scratch);
    m_localBox = model->GetLocalBox();
    m_parentBox = m_localBox.IsInvalid() ? geBox2() : MapInstanceBox(m_transform, m_localBox);
    out = m_parentBox;
}

void cmInstanceNode::BeginEvaluation() {
    // Cleared first, since GetReferencedNode would otherwise return the pointer of an earlier
    // evaluation without a lookup.
    m_referenced = nullptr;
    m_referenced = GetReferencedNode();
}

void cmInstanceNode::EndEvaluation() {
    m_referenced = nullptr;
}

float cmInstanceNode::CombineLocalHeightAt(const gePoint2& p, float current, uint32_t* colourOut,
                                           bool includeHidden, bool markedOnly, const int* cell) const {
    if (!m_referenced)
        return current;
    uint32_t modelColour = kCmNoColour;
    // The model starts from kCmNoHeight, so h is its own height, untouched by current; the
    // instance's combine mode is applied only at the end.
    float h =
        m_referenced->CombineLocalHeightAt(p, kCmNoHeight, &modelColour, includeHidden, markedOnly, cell);
    if (IsUnsetHeight(h))
        return current;
    // Height and base are scaled alike: with m_xyScale 1.5, a height of 4 over a base of 2 becomes
    // 6 over 3.
    float base = m_baseHeight * m_xyScale;
    h *= m_xyScale;
    ApplyFadeAndTilt(h, base, p);
    uint32_t colour = modelColour;
    if (m_appearance == kCmOwnColour)
        colour = m_colour;
    else if (m_appearance == kCmKeepColour && colourOut)
        colour = *colourOut;
    return CombineHeight(current, h, m_combineMode, m_heightScale, base, colour, colourOut);
}

void cmInstanceNode::Serialize(Archive& ar) {
    cmObjectNode::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << m_modelId << 1.0f << uint8_t(0);
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "cmInstanceNode::Serialize");
    if (version < 2)
        ThrowWrongVersion("cmInstanceNode::Serialize");
    ar >> m_modelId;
    // Version 2 ends after the id. Later versions hold both values, which are read even when
    // unused to keep the stream in step: version 3 applies scale and flag, version 4 the flag
    // only, version 5 neither.
    if (version >= 3) {
        const float scale = ar.Read<float>();
        if (version < 4)
            m_xyScale = scale;
        const uint8_t textured = ar.Read<uint8_t>();
        if (version <= 4 && textured != 0)
            m_appearance = kCmTextured;
    }
}
