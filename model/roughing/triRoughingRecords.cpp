#include "model/roughing/triRoughingRecords.h"

#include "platform/Archive.h"

#include <cstdint>

GX_IMPLEMENT_SERIAL(triMC_SideData, SerialObject, 2)
GX_IMPLEMENT_SERIAL(triMC_SideDataArray, SerialObject, 1)

void triMC_HintList::Serialize(Archive& ar) {
    constexpr int32_t kVersion = 1;
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_pairs.size());
        for (const auto& [key, value] : m_pairs)
            ar << int32_t(key) << value;
        return;
    }
    ar.ReadVersion(kVersion, "triMC_HintList::Serialize");
    int32_t count = 0;
    ar >> count;
    // Each pair takes 12 bytes: a count beyond the data is a damaged archive, not an allocation.
    if (count < 0 || size_t(count) > ar.BytesLeft() / 12)
        throw ArchiveError("triMC_HintList::Serialize - bad pair count");
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = 0;
        double value = 0.0;
        ar >> key >> value;
        if (IsValidKey(key))
            m_pairs.emplace_back(key, value);
    }
}

void triModelMargins::Serialize(Archive& ar) {
    constexpr int32_t kVersion = 2;
    double* margins[] = {&xMin, &xMax, &yMin, &yMax, &storedMargins[0], &storedMargins[1]};
    if (ar.IsStoring()) {
        ar << kVersion;
        for (double* margin : margins)
            ar << *margin;
        ar << uniform << uniformMargin << storedFlags[0] << storedFlags[1];
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "triModelMargins::Serialize");
    for (double* margin : margins)
        ar >> *margin;
    ar >> uniform >> uniformMargin >> storedFlags[0];
    if (version >= 2)
        ar >> storedFlags[1];
    else
        storedFlags[1] = true;
}

void triMachiningDepths::Serialize(Archive& ar) {
    constexpr int32_t kVersion = 2;
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(mode);
        for (double depth : depths)
            ar << depth;
        ar << flag;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "triMachiningDepths::Serialize");
    int32_t stored = 0;
    ar >> stored;
    mode = stored;
    for (double& depth : depths)
        ar >> depth;
    if (version >= 2)
        ar >> flag;
}

void triMC_SideData::Serialize(Archive& ar) {
    constexpr int32_t kVersion = 2;
    hints.Serialize(ar);
    ParametersSerialize(ar);
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(side) << firstValue << homeA;
        return;
    }
    const int32_t version = ar.ReadVersion(kVersion, "triMC_SideData::Serialize");
    int32_t stored = 0;
    ar >> stored >> firstValue;
    side = stored;
    if (version >= 2)
        ar >> homeA;
    else
        homeA = firstValue;
}

void triMC_SideDataArray::Serialize(Archive& ar) {
    constexpr int32_t kVersion = 1;
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(sides.size());
        for (const auto& element : sides)
            ar.WriteObject(element.get());
        return;
    }
    sides.clear();
    ar.ReadVersion(kVersion, "triMC_SideDataArray::Serialize");
    int32_t count = 0;
    ar >> count;
    if (count < 0 || size_t(count) > ar.BytesLeft())
        throw ArchiveError("triMC_SideDataArray::Serialize - bad count");
    for (int32_t i = 0; i < count; ++i)
        if (std::unique_ptr<triMC_SideData> element(ar.ReadObject<triMC_SideData>()); element)
            sides.push_back(std::move(element));
}
