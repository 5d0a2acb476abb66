#include "cad/gxCadSheet.h"

#include "geometry/utSerializeGeometry.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cmath>

GX_IMPLEMENT_SERIAL(gxCadSheet, SerialObject, 1)

void gxCadSheet::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << uint32_t(kVersion) << m_index;
        utSerializeMatrix3(m_transform, ar);
        utSerializePoint2(m_labelAnchor, ar);
        ar << m_gap;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "gxCadSheet::Serialize");
    ar >> m_index;
    utSerializeMatrix3(m_transform, ar);
    utSerializePoint2(m_labelAnchor, ar);
    m_gap = 0.0;
    if (version >= 2)
        ar >> m_gap;
}

void gxCadSheet::Layout(const gePoint2& origin, double width, double height, double gapFactor, int count) {
    if (!(width > 0.0) || !(height > 0.0))
        width = height = 1.0;
    if (count <= 0 || m_index >= count)
        count = 1;
    m_gap = (gapFactor > 0.0 ? gapFactor : kGxDefaultSheetGapFactor) * std::max(width, height);
    geVector2 offset(width + m_gap, 0.0);
    if (m_index > 0) {
        int columns = int(std::sqrt(double(count - 1)) + 0.5);
        if (columns * columns < count - 1)
            ++columns;
        // A sheet numbered beyond a single-sheet layout (an odd file) still gets one column.
        columns = std::max(columns, 1);
        const int j = m_index - 1;
        offset.Set((j % columns) * (width + m_gap), (j / columns + 1) * (height + m_gap));
    }
    m_transform = TranslationMatrix2D(offset);
    m_labelAnchor = m_transform * gePoint2(origin.x + width / 2.0, origin.y - m_gap / 2.0);
}
