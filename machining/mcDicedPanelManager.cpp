/*
 * Lays a grid of tiles over the material's box and tells a process-wide list of monitors about
 * changes. SetTileSettings drives the layout: ComputeEdges turns the tile size into column and row
 * counts and inner edges, and RebuildPanels then builds the panels from them, so the two must run
 * in that order. Panels, counts, edges and active index describe one layout and are cleared
 * together. Serialize restores that state from an archive without laying it out again and without
 * raising events.
 */
#include "machining/mcDicedPanelManager.h"

#include "machining/mcHeightGrid.h"
#include "platform/Archive.h"

#include <cmath>

GX_IMPLEMENT_SERIAL(mcDicedPanelManager, SerialObject, 1)

namespace {
// Shared by all managers. The list owns nothing: monitors link and unlink themselves.
mcDicedPanelMonitor* g_dicedMonitorHead = nullptr;

// Every stored panel takes at least its class tag, version, an empty name and its boxes.
constexpr size_t kMinPanelRecordBytes = 2 + 4 + 4;
constexpr size_t kEdgeBytes = sizeof(double);
} // namespace

// ---- Monitors -----------------------------------------------------------------------------------

mcDicedPanelMonitor::mcDicedPanelMonitor() : m_next(g_dicedMonitorHead) {
    g_dicedMonitorHead = this;
}

mcDicedPanelMonitor::~mcDicedPanelMonitor() {
    // The walk holds the address of the pointer that leads to each monitor, first the head and
    // then each m_next, so unlinking the newest monitor needs no special case.
    for (mcDicedPanelMonitor** link = &g_dicedMonitorHead; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

// The handlers do nothing by default, so a monitor overrides only the events it cares about.
void mcDicedPanelMonitor::OnDicedPanelManagerCreated(mcDicedPanelManager*) {}
void mcDicedPanelMonitor::OnDicedPanelManagerDeleted(mcDicedPanelManager*) {}
void mcDicedPanelMonitor::OnDicedPanelsChanged(mcDicedPanelManager*) {}
void mcDicedPanelMonitor::OnActiveDicedPanelChanged(mcDicedPanelManager*) {}
void mcDicedPanelMonitor::OnTileToolpathsChanged(mcDicedPanelManager*) {}
void mcDicedPanelMonitor::OnDrawInOriginalPositionChanged(mcDicedPanelManager*) {}

void mcDicedPanelMonitor::NotifyAll(Event event, mcDicedPanelManager* manager) {
    for (mcDicedPanelMonitor* monitor = g_dicedMonitorHead; monitor; monitor = monitor->m_next) {
        switch (event) {
        case kCreated:
            monitor->OnDicedPanelManagerCreated(manager);
            break;
        case kDeleted:
            monitor->OnDicedPanelManagerDeleted(manager);
            break;
        case kPanelsChanged:
            monitor->OnDicedPanelsChanged(manager);
            break;
        case kActivePanelChanged:
            monitor->OnActiveDicedPanelChanged(manager);
            break;
        case kTileToolpathsChanged:
            monitor->OnTileToolpathsChanged(manager);
            break;
        case kDrawInOriginalPositionChanged:
            monitor->OnDrawInOriginalPositionChanged(manager);
            break;
        }
    }
}

// ---- Manager ------------------------------------------------------------------------------------

mcDicedPanelManager::mcDicedPanelManager() {
    mcDicedPanelMonitor::NotifyAll(mcDicedPanelMonitor::kCreated, this);
}

mcDicedPanelManager::mcDicedPanelManager(const mcMaterialBlock& material, double tileWidth, double tileHeight,
                                         int mode, const mcDicedBorders& borders)
    : m_material(material) {
    // This goes out before the layout, so monitors first see a manager with its material but no
    // tiles; kPanelsChanged follows only if SetTileSettings succeeds.
    mcDicedPanelMonitor::NotifyAll(mcDicedPanelMonitor::kCreated, this);
    SetTileSettings(tileWidth, tileHeight, mode, borders);
}

mcDicedPanelManager::~mcDicedPanelManager() {
    // The state is emptied before kDeleted is sent, so a monitor that queries the manager from its
    // handler finds no panels and no active tile.
    ClearPanels();
    m_tileToolpaths = false;
    m_active = -1;
    mcDicedPanelMonitor::NotifyAll(mcDicedPanelMonitor::kDeleted, this);
}

geBox2 mcDicedPanelManager::MaterialBox() const {
    // An empty block gives a zero box at the origin instead of its corners, which are unset; the
    // layout then comes to a single tile without area.
    if (m_material.IsEmpty())
        return geBox2(gePoint2(0, 0), gePoint2(0, 0));
    const geBox3& box = m_material.GetBox();
    return geBox2(gePoint2(box.min.x, box.min.y), gePoint2(box.max.x, box.max.y));
}

void mcDicedPanelManager::ClearPanels() {
    m_panels.clear();
    m_columnEdges.clear();
    m_rowEdges.clear();
    m_columns = m_rows = 0;
    m_active = -1;
}

// The new size, mode and borders are kept even when the layout is refused, so the getters then
// return the refused values while the panel count is 0. Any panel pointer obtained earlier is
// dangling after this call, whether it succeeds or not.
bool mcDicedPanelManager::SetTileSettings(double tileWidth, double tileHeight, int mode,
                                          const mcDicedBorders& borders) {
    ClearPanels();
    m_tileWidth = tileWidth;
    m_tileHeight = tileHeight;
    m_mode = mode;
    m_borders = borders;
    if (!ComputeEdges(tileWidth, tileHeight) || !RebuildPanels()) {
        ClearPanels();
        return false;
    }
    mcDicedPanelMonitor::NotifyAll(mcDicedPanelMonitor::kPanelsChanged, this);
    return true;
}

bool mcDicedPanelManager::ComputeEdges(double tileWidth, double tileHeight) {
    ClearPanels();
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(tileWidth > 0.0) || !(tileHeight > 0.0))
        return false;
    const geBox2 box = MaterialBox();
    const double width = box.max.x - box.min.x, height = box.max.y - box.min.y;
    // Counted in doubles first: a tiny tile must not overflow the count.
    auto count = [](double length, double tile) {
        // A part tile left at the end counts as a whole one. A length of 1000 with tiles of 300
        // gives floor 3 and a remainder of 100, so 4 tiles; 600.000005 leaves only 0.000005, so it
        // stays at 2 and the last tile takes up the excess. The remainder test also repairs a
        // quotient rounded just below a whole number: 0.3 / 0.1 floors to 2, but the 0.1 left over
        // brings it to 3.
        double n = std::floor(length / tile);
        if (length - tile * n > kTileRemainder)
            n += 1.0;
        return std::max(n, 1.0);
    };
    const double columns = count(width, tileWidth), rows = count(height, tileHeight);
    if (columns * rows > kMaxTiles)
        return false;
    m_columns = int32_t(columns);
    m_rows = int32_t(rows);
    // Only the edges between tiles are stored, one fewer than there are columns. Each is worked
    // out from the box's minimum, not from the edge before it, so rounding does not build up
    // across the grid.
    for (int c = 1; c < m_columns; ++c)
        m_columnEdges.push_back(box.min.x + c * tileWidth);
    for (int r = 1; r < m_rows; ++r)
        m_rowEdges.push_back(box.min.y + r * tileHeight);
    return true;
}

// Panels are stored row by row from the minimum corner, columns running fastest, so a tile's index
// is row * columns + column. With 3 columns, row 1 and column 2 give index 5, named T6 because
// names count from 1.
bool mcDicedPanelManager::RebuildPanels() {
    m_panels.clear();
    m_active = -1;
    const bool feedThrough = m_mode != 0;
    const geBox2 box = MaterialBox();
    double y0 = box.min.y;
    for (int r = 0; r < m_rows; ++r) {
        // The last row has no stored edge and ends at the material's far side, so it may be
        // shorter than the tile height, or longer by the tolerated remainder. Columns work the
        // same way below.
        const double y1 = r < int(m_rowEdges.size()) ? m_rowEdges[size_t(r)] : box.max.y;
        double x0 = box.min.x;
        for (int c = 0; c < m_columns; ++c) {
            const double x1 = c < int(m_columnEdges.size()) ? m_columnEdges[size_t(c)] : box.max.x;
            const QString name = QStringLiteral("T%1").arg(m_panels.size() + 1);
            m_panels.push_back(std::make_unique<mcDicedPanel>(
                name, geBox2(gePoint2(x0, y0), gePoint2(x1, y1)), ComputePanelBorders(c, r, feedThrough)));
            x0 = x1;
        }
        y0 = y1;
    }
    if (!m_panels.empty())
        m_active = 0;
    return !m_panels.empty();
}

// A side on the rim of the job gets the plain border and a side facing a neighbour gets the
// overlap. Feeding through changes only the left and bottom sides, which then take the plain
// border in every tile. In the middle of three columns, mode 0 gives overlap on both left and
// right; any other mode gives Left() and overlap on the right.
mcDicedBorders mcDicedPanelManager::ComputePanelBorders(int column, int row, bool feedThrough) const {
    const mcDicedBorders& b = m_borders;
    const double left = (column == 0 || feedThrough) ? b.Left() : b.ColumnOverlap();
    const double right = column < m_columns - 1 ? b.ColumnOverlap() : b.Right();
    const double bottom = (row == 0 || feedThrough) ? b.Bottom() : b.RowOverlap();
    const double top = row < m_rows - 1 ? b.RowOverlap() : b.Top();
    return mcDicedBorders(left, right, top, bottom);
}

// The range check also turns the "none active" index of -1 into null, which GetActivePanel and
// GetActiveTile rely on.
mcDicedPanel* mcDicedPanelManager::GetPanel(int index) const {
    return index >= 0 && index < GetPanelCount() ? m_panels[size_t(index)].get() : nullptr;
}

bool mcDicedPanelManager::MaskOutsideActivePanel(mcHeightGrid& grid) const {
    const mcDicedPanel* tile = m_active >= 0 ? GetActivePanel() : GetPanel(0);
    if (!m_tileToolpaths || GetPanelCount() < 2 || !tile)
        return false;
    // The tile box is used, not the clip box, so the overlap into neighbouring tiles is masked
    // too. Points exactly on the box's edge keep their height.
    const geBox2& box = tile->GetTileBox();
    const mcHeightGridFrame frame = grid.GetFrame();
    utFloatGrid& heights = grid.GetHeightArray();
    grid.InvalidateHeightRange();
    for (int row = 0; row < heights.GetNY(); ++row) {
        const double y = double(frame.originY) + row * double(frame.cellY);
        float* cells = heights.Heights() + size_t(row) * size_t(heights.GetNX());
        for (int column = 0; column < heights.GetNX(); ++column) {
            const double x = double(frame.originX) + column * double(frame.cellX);
            if (x < box.min.x || x > box.max.x || y < box.min.y || y > box.max.y)
                cells[column] = utFloatGrid::kNoHeight;
        }
    }
    return true;
}

mcOutputTile* mcDicedPanelManager::GetActiveTile() const {
    return GetActivePanel();
}

bool mcDicedPanelManager::SetActivePanel(int index) {
    // Clearing the choice is silent; choosing a valid index raises the event even if that tile was
    // already active.
    if (index < 0) {
        m_active = -1;
        return true;
    }
    if (index >= GetPanelCount())
        return false;
    m_active = index;
    mcDicedPanelMonitor::NotifyAll(mcDicedPanelMonitor::kActivePanelChanged, this);
    return true;
}

void mcDicedPanelManager::SetTileToolpaths(bool on) {
    m_tileToolpaths = on;
    mcDicedPanelMonitor::NotifyAll(mcDicedPanelMonitor::kTileToolpathsChanged, this);
}

void mcDicedPanelManager::SetDrawInOriginalPosition(bool inPlace) {
    m_drawInPlace = inPlace;
    mcDicedPanelMonitor::NotifyAll(mcDicedPanelMonitor::kDrawInOriginalPositionChanged, this);
}

int mcDicedPanelManager::FindPanelAt(const gePoint2& point) const {
    for (int i = 0; i < GetPanelCount(); ++i) {
        if (m_panels[size_t(i)]->GetTileBox().IsInside(point, 0.0))
            return i;
    }
    return -1;
}

// With 4 columns, indices 0 to 2 are inner edges and 3 gives the far side. A negative index gives
// the far side as well.
double mcDicedPanelManager::GetColumnEdge(int i) const {
    if (i >= 0 && i < int(m_columnEdges.size()))
        return m_columnEdges[size_t(i)];
    return MaterialBox().max.x;
}

double mcDicedPanelManager::GetRowEdge(int i) const {
    if (i >= 0 && i < int(m_rowEdges.size()))
        return m_rowEdges[size_t(i)];
    return MaterialBox().max.y;
}

// ---- Archive form -------------------------------------------------------------------------------

void mcDicedPanelManager::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << m_columns << m_rows << int32_t(m_panels.size());
        for (const auto& panel : m_panels)
            ar.WriteObject(panel.get());
        ar << int32_t(m_columnEdges.size());
        for (double edge : m_columnEdges)
            ar << edge;
        ar << int32_t(m_rowEdges.size());
        for (double edge : m_rowEdges)
            ar << edge;
        m_borders.Serialize(ar);
        ar << m_active << m_tileWidth << m_tileHeight << m_tileToolpaths << m_mode;
        return;
    }
    // Everything is read into locals and the members are assigned only at the end, so an
    // ArchiveError thrown on the way leaves the manager as it was.
    const int32_t version = ar.ReadVersion(kVersion, "mcDicedPanelManager::Serialize");
    const int32_t columns = ar.Read<int32_t>();
    const int32_t rows = ar.Read<int32_t>();
    const int32_t panelCount = ar.ReadBoundedCount(kMinPanelRecordBytes);
    // The product is taken in 64 bits, so large column and row values cannot wrap round to match
    // the panel count.
    if (columns < 0 || rows < 0 || panelCount > kMaxTiles || int64_t(columns) * rows != panelCount)
        throw ArchiveError("mcDicedPanelManager::Serialize - tile counts do not agree");
    std::vector<std::unique_ptr<mcDicedPanel>> panels;
    for (int32_t i = 0; i < panelCount; ++i) {
        std::unique_ptr<mcDicedPanel> panel(ar.ReadObject<mcDicedPanel>());
        if (!panel)
            throw ArchiveError("mcDicedPanelManager::Serialize - missing tile");
        panels.push_back(std::move(panel));
    }
    auto readEdges = [&ar](int32_t expected, const char* what) {
        const int32_t count = ar.ReadBoundedCount(kEdgeBytes);
        // The edges must fit the count read before: 4 columns need 3 edges, while 0 or 1 column
        // needs none. Otherwise RebuildPanels' rule of one edge between neighbours would no longer
        // hold.
        if (count != std::max(expected - 1, 0))
            throw ArchiveError(std::string("mcDicedPanelManager::Serialize - ") + what +
                               " edges do not agree");
        std::vector<double> edges;
        for (int32_t i = 0; i < count; ++i)
            edges.push_back(ar.ReadFinite("mcDicedPanelManager::edge"));
        return edges;
    };
    std::vector<double> columnEdges = readEdges(columns, "column");
    std::vector<double> rowEdges = readEdges(rows, "row");
    mcDicedBorders borders;
    borders.Serialize(ar);
    const int32_t active = ar.Read<int32_t>();
    if (active < -1 || active >= panelCount)
        throw ArchiveError("mcDicedPanelManager::Serialize - active tile out of range");
    const double tileWidth = ar.ReadFinite("mcDicedPanelManager::tileWidth");
    const double tileHeight = ar.ReadFinite("mcDicedPanelManager::tileHeight");
    // These values stand for archives too old to hold the fields.
    bool tileToolpaths = false;
    int32_t mode = 0;
    if (version >= 2)
        ar >> tileToolpaths;
    if (version >= 3)
        ar >> mode;
    m_columns = columns;
    m_rows = rows;
    m_panels = std::move(panels);
    m_columnEdges = std::move(columnEdges);
    m_rowEdges = std::move(rowEdges);
    m_borders = borders;
    m_active = active;
    m_tileWidth = tileWidth;
    m_tileHeight = tileHeight;
    m_tileToolpaths = tileToolpaths;
    m_mode = mode;
    // The draw-in-place switch is not archived, so reading puts it back to its default. The
    // material is not archived either and keeps its current value.
    m_drawInPlace = true;
}
