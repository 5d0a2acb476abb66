#pragma once
// One line of text: words of characters laid along the block's baseline.  Nothing stores a
// character's position: every operation walks the line with a txtCurveCursor and places the
// characters one after the other (txtLineWalk), so the first character's left ink edge sits at
// the line's start point and consecutive origins are advance + extra spacing apart.
//
// Archive form (class "txtLine", schema 1), version 1: int32 version, int32 word count, the
// words as object references, double spacing, string descriptor, doubles x scale, y scale,
// spacing scale, space scale.  The block is set by the block after reading.
#include "geometry/geBox2.h"
#include "geometry/geMatrix3.h"
#include "platform/SerialObject.h"
#include "text/txtWord.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class txtBaseCurve;
class txtBlock;
class txtCurveCursor;
class txtFont;
class zdContourGroup;

// Where a line's characters go: the block's curve, the line's sideways offset and the block's
// justification, follow-curve flag and transform.
struct txtLinePlacement {
    const txtBaseCurve* curve = nullptr;
    double lineOffset = 0.0;              // model units; positive offsets lie to the right of the curve
    int justification = 0;                // 0 left, 1 right, 2 centre, 3 like left
    bool followCurve = true;              // characters turn with the curve's direction
    const geMatrix3* transform = nullptr; // applied after placement; null for none
};

// Sampling tolerance (model units) of the outlines for bounding boxes.
inline constexpr double kTxtBoundingBoxTolerance = 0.01;
// Spacing of a new line: this many times the font's height.
inline constexpr double kTxtLineSpacingFactor = 1.5;

using txtCharGroupList = std::vector<std::unique_ptr<zdContourGroup>>;

class txtLine : public SerialObject {
    GX_DECLARE_SERIAL(txtLine)
public:
    txtLine();
    txtLine(txtBlock* block, double spacing, const txtFont& font);
    ~txtLine() override;

    void Serialize(Archive& ar) override;

    // False (the character deleted) for a character without outline or one a word refuses.
    bool AddChar(std::unique_ptr<txtChar> c);
    void Trim(bool leading, bool trailing);
    bool IsBlank() const;
    double GetWidth() const;
    double GetSpaceWidth() const;
    int GetCharCount() const;
    double GetHeight() const;
    double GetFontHeight() const;
    double GetAscent() const;
    bool GetVerticalExtent(double& top, double& bottom) const;
    void Scale(const txtScaleFactors& f);
    void AddLetterSpacing(double s);

    // Calls visit(character, placement matrix) for every character in walk order.
    void Walk(const txtLinePlacement& where,
              const std::function<void(const txtChar&, const geMatrix3&)>& visit) const;
    // A cursor at the line's first placement point for the justification (curve needed).
    txtCurveCursor MakeStartCursor(const txtLinePlacement& where) const;
    // Widens (or narrows, with shrink) the gap after `c` by amount x its advance; a hit on the
    // left half of an ink character changes the gap before it.  The gap never closes below a
    // tenth of the advance.  False when there is no character before the line's first.
    bool AdjustSpacing(txtWord* word, txtChar* c, bool leftHalf, bool shrink, double amount);
    gePoint2 GetStartPoint(const txtLinePlacement& where) const;
    gePoint2 GetEndPoint(const txtLinePlacement& where) const;
    gePoint2 GetAnchorPoint(const txtLinePlacement& where) const;
    geBox2 GetBoundingBox(const txtLinePlacement& where) const;
    // Placed copies of the contours into an owning group; with reverse the line's contours come
    // last first.  False when a contour cannot be copied.
    bool GetOutlines(const txtLinePlacement& where, zdContourGroup& target, bool reverse) const;
    // One owning group per character with ink; with reverse the last character's comes first.
    bool GetOutlineGroups(const txtLinePlacement& where, txtCharGroupList& target, bool reverse) const;

    int WordCount() const { return int(m_words.size()); }
    txtWord* GetWord(int index) const;
    const std::vector<std::unique_ptr<txtWord>>& Words() const { return m_words; }
    txtBlock* Block() const { return m_block; }
    void SetBlock(txtBlock* block) { m_block = block; }
    double Spacing() const { return m_spacing; }
    void SetSpacing(double spacing) { m_spacing = spacing; }
    const QString& Descriptor() const { return m_descriptor; }

private:
    std::vector<std::unique_ptr<txtWord>> m_words;
    txtBlock* m_block = nullptr; // not owned
    double m_spacing = 0.0;
    QString m_descriptor;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    double m_spacingScale = 1.0;
    double m_spaceScale = 1.0;
};
