#pragma once
// The drawing object that holds text: lines of laid-out characters along one baseline curve,
// with a justification, an accumulated transformation (applied whenever characters are
// placed; lines and curve are never touched by Transform) and the follow-curve flag.  Its
// outlines are what toolpaths and the vector commands use.
//
// Layout (FitToBox, PlaceAtAnchor) works in model units.  Building text reports a status: a
// character the font cannot make stops the build and the block is marked incomplete, so the
// creator can refuse it instead of keeping a truncated text.
//
// Archive form (class "txtBlock", schema 1), after the gxCadObject part, version 4: int32
// version, int32 line count, the lines as object references, 16 bytes source vector id, int32
// source vector count, the curve as object reference (null allowed), int32 justification,
// int32 follow curve, byte transformed, transform and inverse (9 doubles each, row by row),
// arc layout as object reference (null allowed), byte vertical (version 2 on), byte along vector
// (version 3 on), int32 vector alignment (version 4).
#include "cad/gxCadBoundedObject.h"
#include "text/txtLine.h"
#include "util/utJobContext.h"

#include <QString>
#include <memory>
#include <vector>

class txtArcText;
class txtBaseCurve;
class txtConstraints;
class txtFont;

// Length (model units) of the straight baseline a new block starts with.
inline constexpr double kTxtInitialCurveLength = 3000.0;

enum class txtBuildStatus { Complete, CharacterFailed, NoCurve };

// What the spacing tool touched: the gap above a line, a space, or a character's cell.
enum class txtEditHitKind { None = 0, LineGap = 1, Space = 2, Character = 3 };

struct txtEditHit {
    txtEditHitKind kind = txtEditHitKind::None;
    const txtBlock* block = nullptr;
    txtLine* line = nullptr;
    txtWord* word = nullptr;
    txtChar* character = nullptr;
    bool leftHalf = false; // the point lies in the left half of the character's cell
};

// Where text goes relative to a vector it is placed along (the first line's baseline offset).
enum txtVectorAlignment : int32_t {
    kTxtOnVector = 0,            // baseline on the vector, moved up by the offset
    kTxtThroughFontMiddle = 1,   // the vector through the middle of the font height
    kTxtThroughAscentMiddle = 2, // the vector through the middle of the ascent
    kTxtHangByFontHeight = 3,    // the font height hangs below the vector
    kTxtHangByAscent = 4,        // the ascent hangs below the vector
};

struct txtAlongVectorOptions {
    bool fit = false;       // scale the text to the vector's length
    double fitFactor = 1.0; // fraction of the length to fill, clamped to [0.01, 1]
    bool reverse = false;   // run along the vector from its end
    int32_t alignment = kTxtOnVector;
    double offset = 0.0; // model units, away from the vector as the alignment says
};

class txtBlock : public gxCadBoundedObject {
    GX_DECLARE_SERIAL(txtBlock)
public:
    static constexpr int32_t kVersion = 4;

    txtBlock();
    // Lays the text out along a straight baseline from origin in direction (unit vector).
    txtBlock(const QString& text, txtFont& font, const gePoint2& origin, const geVector2& direction,
             bool vertical);
    ~txtBlock() override;

    // ---- gxCadObject ----------------------------------------------------------------------------
    void Serialize(Archive& ar) override;
    std::unique_ptr<gxCadObject> Clone() const override;
    void Transform(const geMatrix3& m) override;
    void Draw(gxViewCanvas& view, const gxCadLayer* layer, const gxCadObject* parent) const override;
    void DrawTransformed(gxViewCanvas& view, const geMatrix3& m, COLORREF colour) const override;
    // Lines alternate direction (first forward, second reversed, ...); tolerance unused.
    bool AddContourCopy(zdContourGroup& group, double tolerance, bool* allComplete) override;
    void RecalcBounds() const override;
    // Nodes and spans of the placed outlines within the request's radius (model units, also for
    // a scaled block); the first hit in walk order gives a txtCursorHitInfo.
    bool HitTest(gxHitTestRequest& request) const override;
    // Window selection on the placed outlines: with crossing, any point inside selects; without,
    // every character must lie inside (characters without ink test their origin).
    bool IsInBox(const geBox2& box, bool crossing, gxViewCanvas* view) const override;

    // ---- Building ---------------------------------------------------------------------------------
    txtBuildStatus BuildStatus() const { return m_buildStatus; }
    bool AddFirstLine(const txtFont& font);
    bool AddLine(const txtFont& font);
    // Adds the line starting at `from`; the index of the next line's text, or -1 at the end or
    // on failure (then BuildStatus says CharacterFailed).
    qsizetype AddTextLine(const QString& text, qsizetype from, txtFont& font);

    // ---- Queries ----------------------------------------------------------------------------------
    int GetLineCount() const { return int(m_lines.size()); }
    txtLine* GetLine(int index) const;
    double GetMaxLineWidth() const;
    bool IsEveryLineBlank() const;
    // Sideways offset (model units, positive to the right of the curve) of a line; -1 for none.
    double GetLineOffset(int lineIndex) const;
    txtLinePlacement GetPlacement(int lineIndex) const;
    // One owning group per character with ink, line by line, alternating direction; each group
    // numbered in order (order index).
    bool GetCharacterOutlines(txtCharGroupList& list) const;
    const txtBaseCurve* Curve() const { return m_curve.get(); }
    bool HasArcText() const { return m_arcText != nullptr; }
    txtArcText* GetArcText() const { return m_arcText.get(); }
    // Makes the arc layout when missing; false when the block cannot have one.
    bool EnsureArcText();
    int Justification() const { return m_justification; }
    bool IsVerticalText() const { return m_vertical; }
    bool IsTransformed() const { return m_transformed; }
    const geMatrix3& GetTransform() const { return m_transform; }
    const geMatrix3& GetInverse() const { return m_inverse; }
    // Moves or turns the baseline (arc editing) and recomputes the bounds.
    void TransformCurve(const geMatrix3& m);

    // ---- Settings ---------------------------------------------------------------------------------
    bool SetJustification(int justification);
    bool SetFollowCurve(bool follow);
    void ScaleLines(const txtScaleFactors& f);
    void SetCurve(std::unique_ptr<txtBaseCurve> curve);
    void SetStraightCurve(double length);
    void ExtendCurve(double length);

    // ---- Layout -----------------------------------------------------------------------------------
    double GetWidthScale(double width) const;
    double GetHeightScale(double height) const;
    double GetSpaceStretch(double width) const;
    double GetLetterSpacingFor(double width) const;
    void SetFirstLineAndSpacing(double x, bool stretch, double height);
    bool FitToBox(const geBox2& box, const txtConstraints& constraints);
    bool PlaceAtAnchor(double height, const gePoint2& anchor, int justification);
    // After a line grew: text along a vector is fitted to it when too long, other text gets a
    // longer straight baseline.
    void FitCheck(int lineIndex);

    // ---- Text along a vector ----------------------------------------------------------------------
    // The baseline becomes a copy of the vector's contour; false without one.
    bool SetCurveFromVector(const gxCadObject* vector, bool reverse);
    // Scales every line so the widest fills `factor` of the curve; false for blank text.
    bool FitTextToCurve(double factor);
    bool PlaceAlongVector(const gxCadObject* vector, const txtAlongVectorOptions& options);
    bool IsAlongVector() const { return m_alongVector; }

    // ---- Spacing edits ----------------------------------------------------------------------------
    // The character cell, space or line gap under a point (drawing coordinates).
    bool HitTestEdit(const gePoint2& point, txtEditHit& hit);
    // Widens (narrows, with shrink) the hit gap: characters by characterAmount x their advance,
    // lines by lineAmount x their height (never closer than one height).
    bool ApplyEdit(const txtEditHit& hit, bool shrink, double characterAmount, double lineAmount);

    // ---- Splitting --------------------------------------------------------------------------------
    // One new block per line with words, each on its own baseline where the line was, keeping
    // the transform, justification and arc layout; a stored auto-layout record follows as a
    // record placing that line at its anchor.  Empty when there is no such line.
    std::vector<std::unique_ptr<txtBlock>> SplitIntoLines(const utJobContext& job) const;

private:
    void Init();
    void MoveCurve(const geVector2& by);
    std::vector<std::unique_ptr<txtLine>> m_lines;
    UUID m_sourceVectorId{};
    int32_t m_sourceVectorCount = -1;
    std::unique_ptr<txtBaseCurve> m_curve;
    bool m_transformed = false;
    geMatrix3 m_transform = IdentityMatrix2D();
    geMatrix3 m_inverse = IdentityMatrix2D();
    int32_t m_justification = 0;
    int32_t m_followCurve = 1;
    std::unique_ptr<txtArcText> m_arcText;
    bool m_vertical = false;
    bool m_alongVector = false;
    int32_t m_vectorAlignment = 0;
    txtBuildStatus m_buildStatus = txtBuildStatus::Complete;
};
