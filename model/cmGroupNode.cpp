/*
 * Holds an ordered list of child nodes and evaluates them as one height shape. Heights pass
 * through the list in order, each child combining with the result so far, and the group's scale,
 * base, fade and tilt follow. RenderInto runs this over a grid, and m_colourMap, set just while it
 * runs, switches the root to combining directly onto the grid's heights. ComputeBounds must come
 * first, because RenderInto tests the box it leaves in m_parentBox. Reading an archive lists
 * children without owning them until AdoptChildren is called, and m_ownsChildren tells
 * DeleteChildren which case holds.
 */
#include "model/cmGroupNode.h"

#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "model/cmModelTree.h"
#include "model/cmParallelWork.h"
#include "model/z3dColourSetterMap.h"
#include "model/z3dTextureImage.h"
#include "platform/Archive.h"
#include "util/uiFileLoadSaveProgress.h"
#include "util/utProgressBar.h"
#include "util/utUuid.h"

#include <algorithm>
#include <atomic>
#ifdef _OPENMP
#include <omp.h>
#endif

GX_IMPLEMENT_SERIAL_VERSIONABLE(cmGroupNode, cmObjectNode, 1)

namespace {
// The root notes "no child gave this cell its height" as this position.
constexpr int kNoWinner = 0x3FFF;

// Takes four corners because a rotation can bring an extreme from any of them. The unit square
// turned 45 degrees about its bottom left corner spans x from -0.71 to 0.71, yet the images of its
// bottom left and top right corners both have x 0.
geBox2 MapBox(const geMatrix3& m, const geBox2& box) {
    geBox2 out;
    for (const gePoint2& corner :
         {box.BLC(), box.BRC(), gePoint2(box.max.x, box.max.y), gePoint2(box.min.x, box.max.y)})
        out.Merge(m * corner);
    return out;
}

// Without OpenMP the answer is 0, so the progress test in RenderInto also holds in a serial build.
int ThreadNumber() {
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
}
} // namespace

cmGroupNode::cmGroupNode() : cmObjectNode(kCmAdd, QString()) {}

cmGroupNode::cmGroupNode(const QString& name) : cmObjectNode(kCmAdd, name) {}

cmGroupNode::~cmGroupNode() {
    DeleteChildren();
}

// Listed children that the group does not own are dropped from the list but not deleted, since the
// archive still holds them.
void cmGroupNode::DeleteChildren() {
    if (m_ownsChildren)
        for (cmObjectNode* child : m_children)
            delete child;
    m_children.clear();
}

// ---- children ----------------------------------------------------------------------------------

int cmGroupNode::ChildIndex(const GUID& id) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->GetId() == id)
            return int(i);
    return -1;
}

bool cmGroupNode::CanTake(const cmObjectNode* node) const {
    return node && !node->GetParent() && !node->IsInvalid() && node != this;
}

// Expects a node that passed CanTake. The caller's pointer is null afterwards, and a position past
// the end is cut to the end.
void cmGroupNode::Take(std::unique_ptr<cmObjectNode>& node, size_t at) {
    node->SetParent(this);
    m_children.insert(m_children.begin() + std::ptrdiff_t(std::min(at, m_children.size())), node.release());
}

bool cmGroupNode::AddChild(std::unique_ptr<cmObjectNode>& node, bool atTail) {
    if (!CanTake(node.get()))
        return false;
    Take(node, atTail ? m_children.size() : 0);
    return true;
}

// False has two meanings, told apart by the caller's pointer: still set when the node was refused,
// null when the sibling was unknown and the node was appended. With the sibling at index 1 the
// node lands at index 2.
bool cmGroupNode::InsertChildAfter(std::unique_ptr<cmObjectNode>& node, const GUID& sibling) {
    if (!CanTake(node.get()))
        return false;
    if (utUuidIsNil(&sibling)) {
        Take(node, 0);
        return true;
    }
    const int at = ChildIndex(sibling);
    Take(node, at < 0 ? m_children.size() : size_t(at) + 1);
    return at >= 0;
}

// Takes the sibling's own index and pushes the sibling back by one. Results and the caller's
// pointer behave as in InsertChildAfter.
bool cmGroupNode::InsertChildBefore(std::unique_ptr<cmObjectNode>& node, const GUID& sibling) {
    if (!CanTake(node.get()))
        return false;
    if (utUuidIsNil(&sibling)) {
        Take(node, 0);
        return true;
    }
    const int at = ChildIndex(sibling);
    Take(node, at < 0 ? m_children.size() : size_t(at));
    return at >= 0;
}

// Depth first: a child is compared before its descendants, and the group itself is not a
// candidate.
cmObjectNode* cmGroupNode::FindNode(const GUID& id, bool recursive) const {
    for (cmObjectNode* child : m_children) {
        if (child->GetId() == id)
            return child;
        if (recursive)
            if (const auto* group = dynamic_cast<const cmGroupNode*>(child))
                if (cmObjectNode* found = group->FindNode(id, true))
                    return found;
    }
    return nullptr;
}

std::unique_ptr<cmObjectNode> cmGroupNode::RemoveNode(const GUID& id, bool recursive) {
    std::unique_ptr<cmObjectNode> removed;
    // The loop stops once something is removed, so the indices shifted by the erase are not used
    // again.
    for (size_t i = 0; i < m_children.size() && !removed; ++i) {
        if (m_children[i]->GetId() == id) {
            removed.reset(m_children[i]);
            m_children.erase(m_children.begin() + std::ptrdiff_t(i));
            removed->SetParent(nullptr);
        } else if (recursive) {
            if (auto* group = dynamic_cast<cmGroupNode*>(m_children[i]))
                removed = group->RemoveNode(id, true);
        }
    }
    // Runs at each level as the recursion returns, so the groups on the path to the node clear
    // their own subtrees too. Instances outside the group the call started from stay. The node
    // itself is still alive in `removed` while its instances are deleted.
    if (removed)
        DeleteInstancesOf(id, recursive);
    return removed;
}

int cmGroupNode::DeleteInstancesOf(const GUID& modelId, bool recursive) {
    int count = 0;
    for (size_t i = 0; i < m_children.size();) {
        cmObjectNode* child = m_children[i];
        if (child->ReferencesModel(modelId)) {
            // The child leaves the list before it is deleted, so the list holds no dangling
            // pointer while the destructor runs. The index stays put because the next child has
            // moved into this slot.
            m_children.erase(m_children.begin() + std::ptrdiff_t(i));
            delete child; // the instance releases its reference through its tree
            ++count;
            continue;
        }
        if (recursive)
            if (auto* group = dynamic_cast<cmGroupNode*>(child))
                count += group->DeleteInstancesOf(modelId, true);
        ++i;
    }
    return count;
}

// Accepts nothing but a permutation of the present children, and m_children stays as it was until
// the whole list has passed.
bool cmGroupNode::ReorderChildren(const std::vector<GUID>& ids) {
    if (ids.size() != m_children.size())
        return false;
    std::vector<cmObjectNode*> ordered;
    for (const GUID& id : ids) {
        const int at = ChildIndex(id);
        // For children A and B the ids A, A have the right count, but taking them would lose B
        // from the list without deleting it.
        if (at < 0 || std::find(ordered.begin(), ordered.end(), m_children[size_t(at)]) != ordered.end())
            return false;
        ordered.push_back(m_children[size_t(at)]);
    }
    m_children = std::move(ordered);
    return true;
}

// True with a nil id means the node is the first child. That nil id can go straight to
// InsertChildAfter, which then puts a node back at the head.
bool cmGroupNode::GetPreviousChildId(const GUID& id, GUID& previous) const {
    utUuidCreateNil(&previous);
    const int at = ChildIndex(id);
    if (at < 0)
        return false;
    if (at > 0)
        previous = m_children[size_t(at) - 1]->GetId();
    return true;
}

// Appends without clearing the vector. A selected group is listed ahead of its selected
// descendants, which are listed as well.
void cmGroupNode::GetSelectedNodes(std::vector<cmObjectNode*>& nodes, bool recursive) const {
    for (cmObjectNode* child : m_children) {
        if (child->IsSelected())
            nodes.push_back(child);
        if (recursive)
            if (const auto* group = dynamic_cast<const cmGroupNode*>(child))
                group->GetSelectedNodes(nodes, true);
    }
}

void cmGroupNode::GetSelectedNodeIds(std::vector<GUID>& ids, bool recursive) const {
    std::vector<cmObjectNode*> nodes;
    GetSelectedNodes(nodes, recursive);
    for (const cmObjectNode* node : nodes)
        ids.push_back(node->GetId());
}

int cmGroupNode::CountSelectedChildren() const {
    return int(std::count_if(m_children.begin(), m_children.end(),
                             [](const cmObjectNode* c) { return c->IsSelected(); }));
}

// The cast to cmInstanceNode also matches classes derived from it, such as the distorted instance.
// Other nodes that are not groups are passed over.
void cmGroupNode::ReleaseReferences(cmModelTree& tree) {
    for (cmObjectNode* child : m_children) {
        if (auto* instance = dynamic_cast<cmInstanceNode*>(child))
            instance->ReleaseReference(tree);
        else if (auto* group = dynamic_cast<cmGroupNode*>(child))
            group->ReleaseReferences(tree);
    }
}

void cmGroupNode::AddReferences(cmModelTree& tree) {
    for (cmObjectNode* child : m_children) {
        if (auto* instance = dynamic_cast<cmInstanceNode*>(child))
            instance->AddReference(tree);
        else if (auto* group = dynamic_cast<cmGroupNode*>(child))
            group->AddReferences(tree);
    }
}

void cmGroupNode::ClearReferences() {
    for (cmObjectNode* child : m_children) {
        if (auto* instance = dynamic_cast<cmInstanceNode*>(child))
            instance->ClearReference();
        else if (auto* group = dynamic_cast<cmGroupNode*>(child))
            group->ClearReferences();
    }
}

// From here on the destructor deletes the children, so the archive must have given them up before
// this call or they would be deleted twice.
void cmGroupNode::AdoptChildren() {
    m_ownsChildren = true;
    for (cmObjectNode* child : m_children)
        child->AdoptParentAfterLoad(this);
}

// ---- node operations ---------------------------------------------------------------------------

std::unique_ptr<cmObjectNode> cmGroupNode::Clone() const {
    auto group = std::make_unique<cmGroupNode>();
    group->CopyPropertiesFrom(*this);
    for (const cmObjectNode* child : m_children) {
        std::unique_ptr<cmObjectNode> copy = child->Clone();
        // A child whose copy is null or invalid is left out, so the clone can have fewer children
        // than the original. The clone's m_tree stays null.
        if (copy && !copy->GetParent() && !copy->IsInvalid())
            group->AddChild(copy, true);
    }
    return group;
}

int64_t cmGroupNode::GetMemorySize() const {
    int64_t size = int64_t(sizeof(cmGroupNode));
    for (const cmObjectNode* child : m_children)
        size += child->GetMemorySize();
    return size;
}

bool cmGroupNode::SetAppearance(int appearance) {
    const bool taken = cmObjectNode::SetAppearance(appearance);
    // Tests the stored appearance, not the argument, so the children turn textured only when the
    // group itself ended up so.
    if (m_appearance == kCmTextured)
        for (cmObjectNode* child : m_children)
            child->SetAppearance(kCmTextured);
    return taken;
}

// The empty test is needed because all_of answers true for an empty range.
bool cmGroupNode::CanTakeTexture() const {
    return !m_children.empty() && std::all_of(m_children.begin(), m_children.end(),
                                              [](const cmObjectNode* c) { return c->CanTakeTexture(); });
}

bool cmGroupNode::IsTextured() const {
    return m_appearance == kCmTextured && !m_children.empty() &&
           std::all_of(m_children.begin(), m_children.end(),
                       [](const cmObjectNode* c) { return c->IsTextured(); });
}

bool cmGroupNode::HasTexture() const {
    return !m_children.empty() && std::all_of(m_children.begin(), m_children.end(),
                                              [](const cmObjectNode* c) { return c->HasTexture(); });
}

// The group's own appearance must change too, or it would still ask for a texture its children no
// longer have.
void cmGroupNode::ClearTexture() {
    for (cmObjectNode* child : m_children)
        child->ClearTexture();
    if (m_appearance == kCmTextured)
        m_appearance = kCmKeepColour;
}

// The first child speaks for the whole group.
QString cmGroupNode::GetTextureFileName() const {
    return m_children.empty() ? QString() : m_children.front()->GetTextureFileName();
}

QString cmGroupNode::GetTextureName() const {
    return m_children.empty() ? QString() : m_children.front()->GetTextureName();
}

// Children report boxes in this group's local coordinates; the merged box is then mapped by the
// group's transform. With no usable child the result stays invalid, which makes RenderInto return
// false.
void cmGroupNode::ComputeBounds(geBox2& out) {
    m_parentBox.SetInvalid();
    m_localBox.SetInvalid();
    for (cmObjectNode* child : m_children) {
        if (child->IsReferenceNull())
            continue;
        geBox2 box;
        child->ComputeBounds(box);
        m_localBox.Merge(box);
    }
    if (!m_localBox.IsInvalid())
        m_parentBox = MapBox(m_transform, m_localBox);
    out = m_parentBox;
}

void cmGroupNode::BeginEvaluation() {
    for (cmObjectNode* child : m_children)
        child->BeginEvaluation();
}

void cmGroupNode::EndEvaluation() {
    for (cmObjectNode* child : m_children)
        child->EndEvaluation();
}

// Passed down because a marked-only evaluation tests the mark of each child, so a marked group
// with unmarked children would give no height.
void cmGroupNode::SetMarked(bool marked) {
    cmObjectNode::SetMarked(marked);
    for (cmObjectNode* child : m_children)
        child->SetMarked(marked);
}

float cmGroupNode::CombineLocalHeightAt(const gePoint2& local, float current, uint32_t* colourOut,
                                        bool includeHidden, bool markedOnly, const int* cell) const {
    // True just for the root while RenderInto has a colour map set. The children then start from
    // the height already in the grid; otherwise they start from nothing and form a shape of their
    // own.
    const bool rendering = m_tree && m_colourMap;
    float running = rendering ? current : kCmNoHeight;
    uint32_t childColour = kCmNoColour;
    int winner = kNoWinner;
    for (size_t i = 0; i < m_children.size(); ++i) {
        const cmObjectNode* child = m_children[i];
        if (child->IsReferenceNull() || (markedOnly && !child->IsMarked()))
            continue;
        const float next =
            child->CombineHeightAt(local, running, &childColour, includeHidden, markedOnly, cell);
        // The last child to change the height is noted. If child 2 raises 5 to 7 and child 3
        // leaves it at 7, the note stays 2.
        if (rendering && next != running)
            winner = int(i);
        running = next;
    }
    // Written for each evaluated cell, winner or not, so notes from an earlier render do not
    // survive there. The mask keeps the low 14 bits.
    if (rendering && cell)
        m_colourMap->At(cell[0], cell[1]) = uint16_t(winner & kNoWinner);
    float base = m_baseHeight * m_xyScale;
    // An unset height is a marker, not a number, so it must not be scaled or tilted. The base
    // takes the same scale as the height: at scale 1.5 a base of 2 becomes 3 and a height of 10
    // becomes 15.
    if (!IsUnsetHeight(running)) {
        running *= m_xyScale;
        ApplyFadeAndTilt(running, base, local);
    }
    // The group's own colour overrides the children's, keeping the colour retains what the caller
    // passed in, and any other appearance lets the children's colour through.
    uint32_t colour = childColour;
    if (m_appearance == kCmOwnColour)
        colour = m_colour;
    else if (m_appearance == kCmKeepColour && colourOut)
        colour = *colourOut;
    // The children already combined with what lay below, so a second combination would count it
    // twice.
    if (rendering) {
        if (colourOut && colour != kCmNoColour)
            *colourOut = colour;
        return running;
    }
    return CombineHeight(current, running, m_combineMode, m_heightScale, base, colour, colourOut);
}

// True can also mean there was nothing to draw: a hidden group, an unmarked one, or one without
// children. False means an unusable grid or a box that is invalid or misses the grid.
bool cmGroupNode::RenderInto(cmMeshModel& grid, z3dTextureImage* texture, z3dColourSetterMap* colourMap,
                             bool markedOnly, utProgressBar* progress) {
    if (!grid.IsAllocated())
        return false;
    // The root has no parent, so its own mark is not asked for.
    if (!m_visible || (markedOnly && m_parent && !m_marked))
        return true;
    const geBox2 gridBox = grid.GetExtentBox();
    if (gridBox.IsInvalid())
        return false;
    if (m_children.empty())
        return true;
    if (m_parentBox.IsInvalid() || !m_parentBox.Intersects(gridBox, true, 0.0))
        return false;
    // Cells are noted by grid index, so a map of another size cannot be used. Without a map the
    // root is combined like an ordinary group.
    if (colourMap && (colourMap->GetNX() != grid.GetNX() || colourMap->GetNY() != grid.GetNY()))
        colourMap = nullptr;
    if (texture && !texture->HasImage())
        texture = nullptr;
    if (progress)
        progress->SetPercent(0);
    m_colourMap = colourMap;
    const int nx = grid.GetNX(), ny = grid.GetNY();
    grid.InvalidateHeightRange();
    std::atomic<int> finished{0};
#pragma omp parallel if (cmWorthParallel(int64_t(nx) * ny))
    {
        // One buffer per thread. Rows are handed out one at a time and a thread writes just the
        // row it holds, so the grid needs no lock.
        std::vector<uint32_t> colours(texture ? size_t(std::max(nx, 0)) : 0);
#pragma omp for schedule(dynamic, 1)
        for (int j = 0; j < ny; ++j) {
            if (texture)
                texture->GetTexelColourRow(j, colours);
            for (int i = 0; i < nx; ++i) {
                // Samples lie on the grid's nodes: with origin 10 and cell 0.5, column 4 is at 12.
                const gePoint2 p(grid.GetOriginX() + i * double(grid.GetCellX()),
                                 grid.GetOriginY() + j * double(grid.GetCellY()));
                const int cell[2] = {i, j};
                const float h = CombineHeightAt(p, grid.At(i, j), texture ? &colours[size_t(i)] : nullptr,
                                                false, markedOnly, cell);
                grid.At(i, j) = h;
            }
            if (texture)
                texture->SetTexelColourRow(j, colours);
            // Counts rows finished by all threads, but only thread 0 reports, so the progress bar
            // is called from one thread. 50 of 200 rows gives 25.
            const int done = ++finished;
            if (progress && ThreadNumber() == 0)
                progress->SetPercent(int(double(done) / ny * 100.0));
        }
    }
    // Left set, it would make later evaluations of the root write into the caller's map.
    m_colourMap = nullptr;
    grid.InvalidateHeightRange();
    return true;
}

// ---- archive -----------------------------------------------------------------------------------

void cmGroupNode::Serialize(Archive& ar) {
    cmObjectNode::Serialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_children.size());
        for (const cmObjectNode* child : m_children) {
            ar.WriteObject(child);
            uiFileLoadSaveProgress::StepActive();
        }
        // Keeps the place of the textured byte that reading expects from version 2 on.
        ar << uint8_t(0);
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "cmGroupNode::Serialize");
    // A tree deeper than the tree may be is refused before it recurses any further.
    if (ar.ObjectDepth() > kMaxReadDepth)
        throw ArchiveError("cmGroupNode::Serialize - groups nested too deep");
    // Must run before the flag is cleared, or children owned until now would leak.
    DeleteChildren();
    // Listed only: the archive holds the children until the tree adopts the checked whole.
    m_ownsChildren = false;
    // Every child record takes at least a null reference's two bytes.
    const int32_t count = ar.ReadBoundedCount(2);
    for (int32_t i = 0; i < count; ++i) {
        // Null references are skipped, so fewer children than the count may result.
        if (cmObjectNode* child = ar.ReadPooledObject<cmObjectNode>())
            m_children.push_back(child);
        uiFileLoadSaveProgress::StepActive();
    }
    // Version 1 has no such byte, version 2 uses it to set the textured appearance, and version 3
    // reads it just to stay in step.
    if (version >= 2) {
        const uint8_t textured = ar.Read<uint8_t>();
        if (version < 3 && textured != 0)
            m_appearance = kCmTextured;
    }
}
