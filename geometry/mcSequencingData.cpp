#include "geometry/mcSequencingData.h"

#include <algorithm>

bool mcSequencingData::HasSequenceType(int type) const {
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

void mcSequencingData::AddSequenceType(int type) {
    if (!HasSequenceType(type))
        m_types.push_back(type);
}
