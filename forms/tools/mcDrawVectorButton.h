#pragma once
// The profile preview of the tool editing panel: a button that draws a form tool's side
// profile, mirrored about the axis so that it shows as the whole cutter.  Drawing y is up,
// pixels y down; the profile is scaled to fit the button less one pixel all round.
#include "geometry/geBox2.h"
#include "geometry/gePoint2.h"

#include <QPushButton>
#include <vector>

class BulgePolyline;

class mcDrawVectorButton : public QPushButton {
    Q_OBJECT
public:
    explicit mcDrawVectorButton(QWidget* parent = nullptr);

    // Samples the profile (tool units) into points; the sampling tolerance follows the job's
    // units.  An empty profile clears the preview.
    void SetProfile(const BulgePolyline& profile, bool jobInMM);
    void Clear();
    bool HasPoints() const { return !m_points.empty(); }
    const std::vector<gePoint2>& Points() const { return m_points; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<gePoint2> m_points;
    geBox2 m_box;
    bool m_mirror = true;
    bool m_centreVertically = true;
    bool m_shadow = false;
    unsigned m_colour = 0x141414;       // 0x00BBGGRR
    unsigned m_shadowColour = 0x969696; // 0x00BBGGRR
};
