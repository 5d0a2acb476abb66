#pragma once
// Base of every cutter.  A tool carries its identity, its type code, its cutting data and its
// side profile: the right half of the cutter seen from the side, a bulge polyline whose first
// coordinate is the distance from the axis and whose second the height above the tip.  It runs
// from the tip (0, 0) outwards and up the cutting edge and the shank, and ends on the axis at
// the top.  Two sampled tables of the profile answer look-ups fast: the height at a radius
// (lowest where the profile has several) and the radius at a height (largest).  A profile read
// from an archive keeps the stored radius and profile height and is sampled on first look-up
// (thread-safe), so loading a large tool database builds no tables.
//
// Every length of a tool (radius, profile, samples and the four lengths of its cutting data)
// is in the unit of its cutting data's InMM.  Queries take the unit wanted (true: millimetres)
// and convert: they are the edge a calculation crosses once, through mcCutter::ForJob, which
// holds the answers in the job's units; calculations read lengths from the cutter, not from here.  A look-up
// with no value answers kToolNoValue; callers test that exact value.
//
// Archive form (version 2; each kind's part follows): int32 version, int32 type, float radius,
// float profile height, the cutting data in place, the height and radius samples as object
// references (written null), int32 profile block size (0: none) and the block, the 16 GUID
// bytes (from 2), a reserved object reference (from 2, written null).
#include "geometry/BulgePolyline.h"
#include "machining/mcToolData.h"
#include "machining/mcToolProfileSamples.h"
#include "platform/Guid.h"
#include "platform/SerialObject.h"
#include "util/utCurveInterpolator.h"

#include <QString>
#include <memory>
#include <vector>

class zdContour;

// Cutter type codes; scripts see the names of codes 0 to 10.  Tool database entries use 11 and
// 12 to open and close a group.
enum mcToolType : int {
    BALL_NOSE = 0,
    END_MILL = 1,
    RADIUSED_END_MILL = 2,
    VBIT = 3,
    ENGRAVING = 4,
    RADIUSED_ENGRAVING = 5,
    THROUGH_DRILL = 6,
    BRAD_POINT_DRILL = 7,
    FORM_TOOL = 8,
    DIAMOND_DRAG = 9,
    RADIUSED_FLAT_ENGRAVING = 10,
    TOOL_GROUP_START = 11,
    TOOL_GROUP_END = 12,
};

// "No value" of every length look-up.
inline constexpr float kToolNoValue = 9999999.0f;

class mcTool : public SerialObject {
    GX_DECLARE_SERIAL(mcTool)
public:
    static constexpr int32_t kVersion = 2;

    // New GUID, type 0, radius 0, default cutting data, no samples, no profile (archive reading).
    mcTool();
    // New GUID, the type, a copy of the data in its own unit, radius ToolDia / 2.
    mcTool(int type, const mcToolData& data);
    mcTool(const mcTool&) = delete;
    mcTool& operator=(const mcTool&) = delete;
    ~mcTool() override;

    void Serialize(Archive& ar) override;

    // ---- Kind-specific operations ---------------------------------------------------------------
    // A text describing the tool from its current geometry; empty for the base.
    virtual QString GetDescription() const;
    virtual void NewId();
    // A new tool of the same kind, equal to this one, in millimetres (`inMM`) or inches; null
    // on failure.
    virtual std::unique_ptr<mcTool> Clone(bool inMM) const;
    // A clone grown by `allowance` all round; null for a negative allowance, on failure and for
    // kinds that cannot grow.
    virtual std::unique_ptr<mcTool> CreateEnlargedCopy(double allowance, bool inMM) const;
    // The profile's height at radius `radius` (given in the asked unit); beyond the tool's
    // radius its profile height.
    virtual float GetHeightAtRadius(float radius, bool inMM) const;
    // The profile's radius at height `height`; above the profile height the tool's radius.
    virtual float GetRadiusAtHeight(float height, bool inMM) const;
    virtual float GetFlatRadius(bool inMM) const;
    virtual void RebuildName();
    // Stores the text as the cutting data's name; a null or empty text is ignored.
    virtual void SetName(const QString& name);
    virtual void SetNotes(const QString& notes);
    virtual void SetGroupPath(const QString& path);
    virtual bool HasFlatBottom() const;
    // The height at which the cutting edge reaches the full diameter.
    virtual float GetFullWidthDepth(bool inMM) const;
    // Included angle in degrees; 0 for the base.
    virtual double GetAngle() const;
    // The name, or a null QString when there is none.
    virtual QString GetName() const;
    // ClearStepover, or Stepover when that is not above 0.
    virtual float GetClearStepover(bool inMM) const;
    // Same kind (derived kinds included), diameter, units and tool number, plus the kind's tests.
    virtual bool IsSameTool(const mcTool* other) const;
    virtual bool HasSameSteps(const mcTool* other) const;
    virtual bool HasSameRates(const mcTool* other) const;
    // Passes of `step` needed for `depth` (1 for a step not above 0), and the depth of pass
    // `index` (0 first).
    virtual int GetPassCount(double step, double depth) const;
    virtual float GetPassDepth(int index, double step) const;

    // GetHeightAtRadius under the name the offset code knows it by.
    float GetDepthAtRadius(float radius, bool inMM) const { return GetHeightAtRadius(radius, inMM); }

    // ---- Fields -------------------------------------------------------------------------------
    const GUID& GetId() const { return m_id; }
    // A fixed identifier (the shipped default tools); NewId makes a fresh one.
    void SetId(const GUID& id) { m_id = id; }
    int GetType() const { return m_type; }
    bool InMM() const { return m_data.InMM; }
    const mcToolData& GetData() const { return m_data; }
    // Changing the data's InMM does not convert the tool: use Clone for that.
    mcToolData& GetData() { return m_data; }
    float GetRadius(bool inMM) const;
    float GetStepover(bool inMM) const;
    float GetStepdown(bool inMM) const;
    // The stored profile height (the height sample's largest value: where the profile reaches
    // its radius), in the tool's own units.
    float FullProfileHeight() const { return m_profileHeight; }

    // The height sample at `radius`; kToolNoValue beyond the radius or without a sample.
    float GetProfileHeight(float radius, bool inMM) const;
    // The radius sample at `height`; kToolNoValue above the profile height or without a sample.
    float GetProfileRadius(float height, bool inMM) const;

    bool HasProfile() const { return m_profile != nullptr; }
    // False while a loaded profile waits for its first look-up to be sampled.
    bool IsProfileSampled() const { return !m_samples || m_samples->IsBuilt(); }
    const BulgePolyline* GetProfile() const { return m_profile.get(); }
    // The sampled tables (built here when a loaded profile has not been sampled yet), or null.
    const utCurveInterpolator* GetHeightSample() const { return m_samples ? m_samples->Height() : nullptr; }
    const utCurveInterpolator* GetRadiusSample() const { return m_samples ? m_samples->Radius() : nullptr; }

    // Whether a profile in millimetres or inches facets at the profile tolerance into at most
    // mcToolProfileSamples::kMaxProfileFacets points, judged from its records before any facet
    // is made (a few curves with absurd control points would otherwise cost that many first).
    static bool ProfileFitsFacetBudget(const BulgePolyline& profile, bool inMM);

    // Installs a profile (taken, or copied) and samples it; false when it cannot be sampled or
    // does not fit the facet budget, leaving the tool as it was.
    bool SetProfile(std::unique_ptr<BulgePolyline> profile);
    bool SetProfile(const BulgePolyline& profile);

    // The common part of every Clone: this tool made equal to `source` in the asked unit.
    bool CopyFrom(const mcTool& source, bool inMM);

    bool IsLocked() const { return m_data.IsLocked(); }
    void SetLocked(bool locked) { m_data.SetLocked(locked); }

protected:
    // A length of this tool in its own unit, converted into the asked unit, and back.
    float ToUnit(double value, bool inMM) const;
    double FromUnit(double value, bool inMM) const;
    // The chord tolerance and sampling step of the tool's unit.
    double ProfileTolerance() const;
    double SampleStep() const;
    // The tolerance of the contours profiles are built from.
    double ContourTolerance() const;
    // The base test of IsSameTool for the kind `kind`.
    bool IsSameBase(const mcTool* other, const SerialClass* kind) const;
    // Reads a kind's part version; anything but `first`..`newest` throws "<what> - wrong version".
    // Then samples a profile the base record held, so that no work is spent on a record that is
    // refused for its version.
    int32_t ReadKindVersion(Archive& ar, int32_t first, int32_t newest, const char* classAndMethod);
    // The stored type must be one this kind takes.
    virtual bool AcceptsType(int type) const;
    // Sets the data's name from wide text.
    void StoreName(const QString& name);

    // A quarter circle turning anticlockwise, as a bulge (tan 22.5 degrees).
    static constexpr double kQuarterArcBulge = 0.41421356237309515;
    // Profile installers for the kinds: straight spans through points, or a contour's spans.
    // False (and the profile left as it was) when a point is not finite or sampling fails.
    bool SetProfileFromPoints(const std::vector<gePoint2>& points);
    bool SetProfileFromContour(const zdContour& contour);
    // A contour in this tool's unit that profiles are built in.
    std::unique_ptr<zdContour> NewProfileContour() const;
    // Drops the profile and both samples.
    void ClearProfile();
    // Whether the tool has samples, or a loaded profile waiting to be sampled: a kind that
    // finds neither after loading builds its profile from its parameters.
    bool HasSamples() const { return m_samples != nullptr; }
    // The common growth of an enlarged copy: radius and profile height by `allowance`, ToolDia
    // by twice it.
    void Grow(double allowance);
    // The common start of an enlarged copy: a clone in the asked unit, or null for a negative
    // allowance or a failed clone.
    std::unique_ptr<mcTool> CloneForEnlarging(double allowance, bool inMM) const;

    GUID m_id{};
    int m_type = BALL_NOSE;
    float m_radius = 0.0f;
    float m_profileHeight = 0.0f;
    mcToolData m_data;

private:
    std::unique_ptr<BulgePolyline> m_profile;
    // Declared after the profile it may read, so that it goes first.
    std::unique_ptr<mcToolProfileSamples> m_samples;
    // A profile read without samples, installed once the kind's version has been checked.
    std::unique_ptr<BulgePolyline> m_loadedProfile;
    void InstallLoadedProfile();
    // Whatever an archive held in the reserved slot: kept, never used, so that the archive's
    // record of the object stays valid while the tool lives.
    std::unique_ptr<SerialObject> m_reserved;
};

// Reads one tool object of any kind into `tool` (null for a null reference).  Throws
// ArchiveError when the stored object is not a tool, or refers back to a tool read before
// (which has an owner already).
Archive& operator>>(Archive& ar, std::unique_ptr<mcTool>& tool);
