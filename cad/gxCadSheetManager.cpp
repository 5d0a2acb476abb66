#include "cad/gxCadSheetManager.h"

#include "cad/gxArchiveSupport.h"
#include "geometry/utSerializeGeometry.h"
#include "platform/Archive.h"

namespace {
// A stored sheet of version 1 behind its two-byte class tag.
constexpr size_t kMinStoredSheetBytes = 2 + 4 + 4 + 72 + 16;
} // namespace

gxCadSheetManager::gxCadSheetManager() : m_transform(IdentityMatrix2D()) {
    m_sheets.push_back(std::make_unique<gxCadSheet>(0));
}

gxCadSheetManager::~gxCadSheetManager() = default;

void gxCadSheetManager::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion);
        utSerializePoint2(m_origin, ar);
        ar << m_width << m_height << m_gapFactor;
        utSerializeMatrix3(m_transform, ar);
        ar << int32_t(m_sheets.size());
        for (const auto& sheet : m_sheets)
            ar.WriteObject(sheet.get());
        return;
    }
    if (ar.Read<int32_t>() != kVersion)
        ThrowWrongVersion("gxCadSheetManager::Serialize");
    utSerializePoint2(m_origin, ar);
    ar >> m_width >> m_height >> m_gapFactor;
    utSerializeMatrix3(m_transform, ar);
    m_sheets.clear();
    const int32_t count = ar.ReadBoundedCount(kMinStoredSheetBytes);
    for (int32_t i = 0; i < count; ++i)
        m_sheets.push_back(gxReadOwnedObject<gxCadSheet>(ar, false, "sheet"));
}

bool gxCadSheetManager::Layout(const gePoint2& origin, double width, double height, double gapFactor) {
    if (!origin.IsInvalid())
        m_origin = origin;
    if (width > 0.0)
        m_width = width;
    if (height > 0.0)
        m_height = height;
    m_gapFactor = gapFactor;
    LayoutSheets();
    return true;
}

void gxCadSheetManager::LayoutSheets() {
    for (const auto& sheet : m_sheets)
        sheet->Layout(m_origin, m_width, m_height, m_gapFactor, GetCount());
}

bool gxCadSheetManager::SetSheetCount(int count) {
    if (count < 1 || count > kMaxSheetCount)
        return false;
    m_sheets.clear();
    for (int i = 0; i < count; ++i)
        m_sheets.push_back(std::make_unique<gxCadSheet>(i));
    return Layout(m_origin, m_width, m_height, m_gapFactor);
}

gxCadSheet* gxCadSheetManager::GetSheet(int index) const {
    return index >= 0 && index < GetCount() ? m_sheets[size_t(index)].get() : nullptr;
}

geBox2 gxCadSheetManager::SlotOf(const gxCadSheet& sheet) const {
    const geMatrix3& m = sheet.GetTransform();
    return geBox2(m * m_origin, m * gePoint2(m_origin.x + m_width, m_origin.y + m_height));
}

void gxCadSheetManager::GetSheetsBounds(geBox2& box) const {
    if (m_origin.IsInvalid())
        return;
    for (const auto& sheet : m_sheets) {
        if (sheet->GetTransform()[0][0] != kGeUnset)
            box.Merge(SlotOf(*sheet));
    }
}

int gxCadSheetManager::SheetAtPoint(const gePoint2& point, bool includeSheet0) const {
    if (point.IsInvalid() || m_origin.IsInvalid())
        return -1;
    for (int i = includeSheet0 ? 0 : 1; i < GetCount(); ++i) {
        const gxCadSheet& sheet = *m_sheets[size_t(i)];
        if (sheet.GetTransform()[0][0] == kGeUnset)
            continue;
        if (SlotOf(sheet).IsInside(point, 0.0))
            return i;
    }
    return -1;
}
