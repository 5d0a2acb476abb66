/*
 * Implements a scene node that owns a height grid and, optionally, a texture, and folds both into
 * a composite sampled point by point. A query passes through the visibility, allocation and extent
 * tests before the grid height is combined with the running value. The texture is sized to the
 * grid when it is attached, so one cell index serves both height and colour. Archive reading
 * mirrors the writing order field by field.
 */
#include "model/cmModelNode.h"

#include "model/cmLzmaMeshBlockCodec.h"
#include "model/cmMeshModel.h"
#include "model/z3dTextureImage.h"
#include "platform/Archive.h"

#include <cmath>

GX_IMPLEMENT_SERIAL_VERSIONABLE(cmModelNode, cmObjectNode, 1)

namespace {
// Maps all four corners because a rotation can make any of them extreme: a box 0..2 by 0..1 turned
// 90 degrees counterclockwise becomes -1..0 by 0..2.
geBox2 MapModelBox(const geMatrix3& m, const geBox2& box) {
    geBox2 out;
    for (const gePoint2& corner :
         {box.BLC(), box.BRC(), gePoint2(box.max.x, box.max.y), gePoint2(box.min.x, box.max.y)})
        out.Merge(m * corner);
    return out;
}
} // namespace

cmModelNode::cmModelNode() = default;

cmModelNode::cmModelNode(std::unique_ptr<cmMeshModel> model, int combineMode, const QString& name)
    : cmObjectNode(combineMode, name), m_model(std::move(model)) {
    // Tests the member, since the parameter has already been moved from and is null here.
    m_placeholder = m_model == nullptr;
}

cmModelNode::~cmModelNode() = default;

int64_t cmModelNode::GetMemorySize() const {
    int64_t size = int64_t(sizeof(cmModelNode));
    if (m_model)
        size += m_model->GetMemorySize();
    // Counts four bytes per texel, so 512 x 256 adds 524288; the cast comes first to keep the
    // product in 64 bits.
    if (m_texture)
        size += 4 * int64_t(m_texture->GetWidth()) * m_texture->GetHeight();
    return size;
}

bool cmModelNode::IsTextured() const {
    return m_textureApplied && m_texture;
}

void cmModelNode::ClearTexture() {
    m_texture.reset();
    m_textureApplied = false;
    if (m_appearance == kCmTextured)
        m_appearance = kCmKeepColour;
}

QString cmModelNode::GetTextureFileName() const {
    return m_texture ? m_texture->GetFilePath() : QString();
}

QString cmModelNode::GetTextureName() const {
    return m_texture ? m_texture->GetName() : QString();
}

void cmModelNode::SetTextureImage(std::unique_ptr<z3dTextureImage> texture) {
    // The old texture goes even when the new one is null or has no image.
    ClearTexture();
    if (!texture || !texture->HasImage())
        return;
    if (m_model)
        texture->SetGridSize(m_model->GetNX(), m_model->GetNY());
    m_texture = std::move(texture);
    m_textureApplied = true;
}

bool cmModelNode::SetTexture(const QString& file, const QString& name, const z3dTextureReader& read) {
    // A file already loaded is not read again, and the name passed in is then ignored.
    if (m_texture && !file.isEmpty() && m_texture->GetFilePath().compare(file, Qt::CaseInsensitive) == 0)
        return true;
    // Clearing before the load means a failed read leaves the node untextured.
    ClearTexture();
    auto texture = std::make_unique<z3dTextureImage>();
    texture->SetName(name);
    if (!texture->LoadFile(file, read))
        return false;
    SetTextureImage(std::move(texture));
    return true;
}

void cmModelNode::ComputeBounds(geBox2& out) {
    out.SetInvalid();
    if (!m_model || !m_model->IsAllocated())
        return;
    m_localBox = m_model->GetExtentBox();
    m_parentBox = MapModelBox(m_transform, m_localBox);
    out = m_parentBox;
}

float cmModelNode::CombineLocalHeightAt(const gePoint2& p, float current, uint32_t* colourOut,
                                        bool includeHidden, bool, const int*) const {
    if (!m_visible && !includeHidden)
        return current;
    if (!m_model || !m_model->IsAllocated())
        return current;
    const geBox2 box = m_model->GetExtentBox();
    if (box.IsInvalid() || !box.IsInsideOrOn(p, 0.0))
        return current;
    const float h = m_model->GetHeightAt(p.x, p.y);
    uint32_t colour = m_colour;
    if (IsTextured()) {
        int column = 0, row = 0;
        m_model->GetCellIndex(p.x, p.y, column, row);
        // GetCellIndex rounds down, so a point 0.1 cell before the origin gives -1, which is
        // raised to texel 0.
        colour = m_texture->GetTexelColour(std::max(0, column), std::max(0, row));
    }
    return CombineHeight(current, h, m_combineMode, m_heightScale, m_baseHeight, colour, colourOut);
}

std::unique_ptr<cmModelNode> cmModelNode::CloneModelNode() const {
    if (!m_model)
        return nullptr;
    std::unique_ptr<cmMeshModel> copy = m_model->Clone(true);
    if (!copy)
        return nullptr;
    auto node = std::make_unique<cmModelNode>(std::move(copy), m_combineMode, m_name);
    // The explicit move is needed because a conditional expression would otherwise try to copy the
    // unique_ptr.
    return node->IsInvalid() ? nullptr : std::move(node);
}

void cmModelNode::Serialize(Archive& ar) {
    cmObjectNode::Serialize(ar);
    const cmLzmaMeshBlockCodec codec;
    if (ar.IsStoring()) {
        ar << kVersion << uint8_t(1) << kModelType;
        const cmMeshModel empty(1, 1, 0.0, 0.0); // a placeholder: one cell without height
        (m_model ? *m_model : empty).WriteToArchive(ar, &codec);
        ar.WriteObject(m_texture.get());
        ar << m_textureApplied;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "cmModelNode::Serialize");
    ar.Read<uint8_t>();
    if (ar.Read<int32_t>() != kModelType)
        throw ArchiveError("cmModelNode::Serialize - wrong model type");
    // Reading into a local keeps the previous grid in place if the archive throws midway.
    auto model = std::make_unique<cmMeshModel>();
    model->ReadFromArchive(ar, &codec);
    m_model = std::move(model);
    m_texture.reset();
    m_textureApplied = false;
    // Older versions end after the grid, so reading further would consume the data that follows
    // this node.
    if (version >= 2) {
        m_texture.reset(ar.ReadObject<z3dTextureImage>());
        ar >> m_textureApplied;
    }
}
