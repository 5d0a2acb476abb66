#pragma once
// The sheets of a multi-sheet job: their common size and origin and one gxCadSheet per sheet with
// the transform that places its slot in the drawing.  The layer manager embeds one and stores it
// in place inside its own record.
//
// Record, version 1 (written in place, no object header): uint32 version, origin (x, y), width,
// height, gap factor, transform (nine doubles), int32 sheet count, the sheets as object
// references of class "gxCadSheet".
#include "cad/gxCadSheet.h"
#include "geometry/geBox2.h"

#include <memory>
#include <vector>

class Archive;

class gxCadSheetManager {
public:
    static constexpr int32_t kVersion = 1;
    // Sheet counts above this are refused (nesting never makes that many; each is a drawing slot).
    static constexpr int kMaxSheetCount = 100000;

    // One sheet, size 10 x 10, origin unset, gap factor 0, identity transform.
    gxCadSheetManager();
    ~gxCadSheetManager();
    gxCadSheetManager(const gxCadSheetManager&) = delete;
    gxCadSheetManager& operator=(const gxCadSheetManager&) = delete;

    // Reading replaces the sheets.
    void Serialize(Archive& ar);

    // Takes a valid origin, a width and height above 0, and the gap factor, then lays out every
    // sheet.  True.
    bool Layout(const gePoint2& origin, double width, double height, double gapFactor);
    // n fresh sheets laid out with the stored values; false for n outside 1..kMaxSheetCount.
    bool SetSheetCount(int count);
    int GetCount() const { return int(m_sheets.size()); }
    // Null outside 0..GetCount()-1.
    gxCadSheet* GetSheet(int index) const;
    // The box over every sheet's slot.
    void GetSheetsBounds(geBox2& box) const;
    // The first sheet (from 0, or from 1 without sheet 0) whose slot holds the point strictly
    // inside; -1 for none or an unset point.
    int SheetAtPoint(const gePoint2& point, bool includeSheet0) const;

    const gePoint2& GetOrigin() const { return m_origin; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    double GetGapFactor() const { return m_gapFactor; }
    const geMatrix3& GetTransform() const { return m_transform; }

private:
    void LayoutSheets();
    geBox2 SlotOf(const gxCadSheet& sheet) const;

    gePoint2 m_origin;
    double m_width = 10.0;
    double m_height = 10.0;
    double m_gapFactor = 0.0;
    geMatrix3 m_transform;
    std::vector<std::unique_ptr<gxCadSheet>> m_sheets;
};
