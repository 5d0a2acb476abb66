#pragma once
// The document's guide lines, in the order they were added, and the guides-on switch that both
// shows them and lets the cursor snap to them.
//
// Archive form (class "gxGuideLineManager", schema 1), version 1: int32 version, byte guides on,
// int32 count, then count object records of class "gxGuideLine" (schema 1).
#include "cad/gxColour.h"
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"

#include <memory>
#include <vector>

class gxViewCanvas;
class gxGuideLine;

inline constexpr COLORREF kGxGuideColour = gxRGB(119, 119, 119);
// A stored guide takes at least a class tag and its version-1 fields.
inline constexpr size_t kGxMinStoredGuideBytes = 2 + 4 + 5 * 8 + 4;

// What a guide snap found (codes shared with the snap manager).
enum gxGuideSnapCode : int {
    kGxGuideSnapNone = 0,
    kGxGuideSnapVertical = 1,
    kGxGuideSnapHorizontal = 2,
    kGxGuideSnapIntersection = 4
};

class gxGuideLineManager : public SerialObject {
    GX_DECLARE_SERIAL(gxGuideLineManager)
public:
    static constexpr int32_t kVersion = 1;

    // No guides; the guides-on switch from the stored settings (on by default).
    gxGuideLineManager();
    ~gxGuideLineManager() override;
    gxGuideLineManager(const gxGuideLineManager&) = delete;
    gxGuideLineManager& operator=(const gxGuideLineManager&) = delete;

    // Loading appends the guides read; a version above 1 throws WrongVersionError.
    void Serialize(Archive& ar) override;
    void SaveSettings() const;

    bool AreGuidesOn() const { return m_guidesOn; }
    void SetGuidesOn(bool on) { m_guidesOn = on; }

    // Takes the guide; returns it.
    gxGuideLine* AddGuide(std::unique_ptr<gxGuideLine> guide);
    // Removes and deletes the guide; false (nothing deleted) when it is not in the list.
    bool DeleteGuide(const gxGuideLine* guide);
    void DeleteAll();
    // Unlinks the guide and hands it back; null when it is not here.
    std::unique_ptr<gxGuideLine> RemoveGuide(const gxGuideLine* guide);

    int GetCount() const { return int(m_guides.size()); }
    const gxGuideLine* GetGuide(int index) const;
    gxGuideLine* GetGuide(int index);
    gxGuideLine* FindGuideById(const UUID& id) const;

    // Of the guides the point hits, the one whose projected point is nearest (the first of
    // equals); null when none.
    gxGuideLine* FindGuideNear(const gePoint2& point, double tolerance) const;
    // The nearest vertical and horizontal guides within the tolerance: both give their crossing
    // (code 4), one alone its projection (1 vertical, 2 horizontal); none leaves `snapped` alone.
    int Snap(const gePoint2& point, double tolerance, gePoint2& snapped) const;

    // Every guide, dotted grey, when the guides are on; the view's pen is put back after.
    void DrawAll(gxViewCanvas& view, const geBox2& visibleBox) const;
    // Over the view's visible box.
    void DrawAll(gxViewCanvas& view) const;

private:
    std::vector<std::unique_ptr<gxGuideLine>> m_guides;
    bool m_guidesOn = true;
};
