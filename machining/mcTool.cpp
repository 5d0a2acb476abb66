/*
 * Holds what the kinds of tool share: identity, cutting data, and a profile with tables of height
 * by radius and radius by height. Values are kept in the tool's own units and converted only where
 * a caller asks for millimetres or inches. Setting a profile samples it at once and takes radius
 * and height from the tables, while a loaded profile is only checked and has its tables built on
 * first look-up. Loading goes in two steps: Serialize reads the common part and may park the
 * profile, and a kind then calls ReadKindVersion, which installs it. Operations that can fail work
 * on local copies first, so a refused profile or copy leaves the tool as it was.
 */
#include "machining/mcTool.h"

#include "geometry/zdContour.h"
#include "machining/mcUnits.h"
#include "machining/mcWindows1252.h"
#include "platform/Archive.h"
#include "util/utUuid.h"

#include <climits>
#include <cmath>

GX_IMPLEMENT_SERIAL(mcTool, SerialObject, 1)

namespace {
// Chord tolerance of profiles that hold Bezier spans, before they are sampled.
constexpr double kProfileToleranceMM = 0.001;
// Step of the sampled tables.
constexpr double kSampleStepMM = 0.01;
constexpr double kSampleStepInch = 0.0004;
// Tolerance of the contours the kinds build their profiles from.
constexpr double kContourToleranceMM = 0.01;
constexpr double kContourToleranceInch = 0.000394;
// Largest difference of steps and rates that still counts as the same.
constexpr double kSameValueTolerance = 0.001;
// A reference back to an object read before takes at most this many bytes of the archive.
constexpr size_t kLongestBackReference = 6;

// Reads an owned sample; a reference to an object read before has another owner.
std::unique_ptr<utCurveInterpolator> ReadSample(Archive& ar) {
    // The bytes consumed tell a new object from a back reference, which the pointer alone cannot.
    // Owning an object that already has an owner would delete it twice.
    const size_t before = ar.Position();
    utCurveInterpolator* sample = ar.ReadObject<utCurveInterpolator>();
    if (sample && ar.Position() - before <= kLongestBackReference)
        throw ArchiveError("mcTool::Serialize - a profile sample refers to an object read before");
    return std::unique_ptr<utCurveInterpolator>(sample);
}

// The upper end of the table's range, which SetProfile uses as the tool's radius or profile
// height.
float Largest(const utCurveInterpolator& sample) {
    float low = 0.0f, high = 0.0f;
    sample.GetRange(low, high);
    return high;
}
} // namespace

mcTool::mcTool() {
    utUuidCreate(&m_id);
}

// The data is copied in its own units, so nothing is converted, and the radius follows from the
// diameter: 6 gives 3. No profile is made here.
mcTool::mcTool(int type, const mcToolData& data) : m_type(type) {
    utUuidCreate(&m_id);
    m_data.CopyFrom(data, data.InMM);
    m_radius = float(m_data.ToolDia / 2.0);
}

mcTool::~mcTool() = default;

// ---- Units --------------------------------------------------------------------------------------

float mcTool::ToUnit(double value, bool inMM) const {
    // From the tool's units to the caller's: 12.7 in a millimetre tool is 0.5 when inches are
    // asked for. FromUnit goes the other way.
    return float(mcConvertLength(value, InMM(), inMM));
}

double mcTool::FromUnit(double value, bool inMM) const {
    return mcConvertLength(value, inMM, InMM());
}

namespace {
double ProfileToleranceIn(bool inMM) {
    return inMM ? kProfileToleranceMM : kProfileToleranceMM * kMcMMToInch;
}
} // namespace

double mcTool::ProfileTolerance() const {
    return ProfileToleranceIn(InMM());
}

// Made before flattening or sampling, so that a profile needing too many points is refused before
// that work is done. The tolerance must be in the profile's units, which `inMM` tells.
bool mcTool::ProfileFitsFacetBudget(const BulgePolyline& profile, bool inMM) {
    return profile.FacetPointsBound(ProfileToleranceIn(inMM), mcToolProfileSamples::kMaxProfileFacets) <=
           mcToolProfileSamples::kMaxProfileFacets;
}

double mcTool::SampleStep() const {
    return InMM() ? kSampleStepMM : kSampleStepInch;
}

double mcTool::ContourTolerance() const {
    return InMM() ? kContourToleranceMM : kContourToleranceInch;
}

float mcTool::GetRadius(bool inMM) const {
    return ToUnit(m_radius, inMM);
}
float mcTool::GetStepover(bool inMM) const {
    return ToUnit(m_data.Stepover, inMM);
}
float mcTool::GetStepdown(bool inMM) const {
    return ToUnit(m_data.Stepdown, inMM);
}

// ---- Look-ups -----------------------------------------------------------------------------------

float mcTool::GetProfileHeight(float radius, bool inMM) const {
    // The table is in the tool's units, so the radius is converted on the way in and the height on
    // the way out. Beyond the tool's radius, or without a table, the answer is kToolNoValue, which
    // is not a height and must be tested for.
    const double r = FromUnit(radius, inMM);
    const utCurveInterpolator* sample = r > m_radius ? nullptr : GetHeightSample();
    if (!sample)
        return kToolNoValue;
    return ToUnit(sample->GetValue(float(r)), inMM);
}

float mcTool::GetProfileRadius(float height, bool inMM) const {
    const double h = FromUnit(height, inMM);
    const utCurveInterpolator* sample = h > m_profileHeight ? nullptr : GetRadiusSample();
    if (!sample)
        return kToolNoValue;
    return ToUnit(sample->GetValue(float(h)), inMM);
}

float mcTool::GetHeightAtRadius(float radius, bool inMM) const {
    // Beyond the radius this gives the full profile height where GetProfileHeight gives
    // kToolNoValue: on a tool of radius 3, asking at 5 returns m_profileHeight. Inside the radius
    // a tool without tables still returns kToolNoValue.
    if (FromUnit(radius, inMM) > m_radius)
        return ToUnit(m_profileHeight, inMM);
    return GetProfileHeight(radius, inMM);
}

float mcTool::GetRadiusAtHeight(float height, bool inMM) const {
    // Mirrors GetHeightAtRadius: above the profile the tool counts as having its full radius.
    if (FromUnit(height, inMM) > m_profileHeight)
        return ToUnit(m_radius, inMM);
    return GetProfileRadius(height, inMM);
}

float mcTool::GetFlatRadius(bool) const {
    return 0.0f;
}
bool mcTool::HasFlatBottom() const {
    return false;
}
float mcTool::GetFullWidthDepth(bool) const {
    return 0.0f;
}
double mcTool::GetAngle() const {
    return 0.0;
}

// A clearing stepover of zero or less means none was given, and the ordinary stepover is used.
float mcTool::GetClearStepover(bool inMM) const {
    return m_data.ClearStepover > 0.0 ? ToUnit(m_data.ClearStepover, inMM) : GetStepover(inMM);
}

int mcTool::GetPassCount(double step, double depth) const {
    // Written as a negated test so that a NaN step also gives one pass, as zero and negative steps
    // do.
    if (!(step > 0.0))
        return 1;
    const double passes = depth / step;
    if (passes != passes)
        return 0;
    // The limits are tested before the cast, because converting a double outside the range of int
    // is undefined.
    if (passes >= double(INT_MAX))
        return INT_MAX;
    if (passes <= double(INT_MIN))
        return INT_MIN;
    // Rounds toward zero: depth 10 with step 4 is 2.5, so 2, and the remaining 2 is not counted as
    // a pass.
    return int(passes);
}

// The index counts from 0, so with step 4 pass 0 ends at 4 and pass 1 at 8.
float mcTool::GetPassDepth(int index, double step) const {
    return float((double(index) + 1.0) * step);
}

// ---- Identity and texts -------------------------------------------------------------------------

QString mcTool::GetDescription() const {
    return QString();
}

void mcTool::NewId() {
    utUuidCreate(&m_id);
}

void mcTool::RebuildName() {}

// Names are kept as the stored files hold them: code page 1252.
void mcTool::StoreName(const QString& name) {
    m_data.SetName(mcWindows1252::Encode(name).constData());
}

// An empty name is ignored and the old one stays.
void mcTool::SetName(const QString& name) {
    if (!name.isEmpty())
        StoreName(name);
}

void mcTool::SetNotes(const QString& notes) {
    m_data.SetNotes(notes);
}

void mcTool::SetGroupPath(const QString& path) {
    m_data.SetGroupPath(path);
}

QString mcTool::GetName() const {
    return mcWindows1252::Decode(m_data.GetName());
}

// Diameters are compared exactly and units must agree, so a 25.4 mm tool and a 1 inch tool are not
// the same base.
bool mcTool::IsSameBase(const mcTool* other, const SerialClass* kind) const {
    return other && other->IsKindOf(kind) && other->m_data.ToolDia == m_data.ToolDia &&
           other->m_data.InMM == m_data.InMM && other->m_data.ToolNumber == m_data.ToolNumber;
}

// At this level no tool matches another, not even itself.
bool mcTool::IsSameTool(const mcTool*) const {
    return false;
}

// Steps are compared as stored, which only makes sense in equal units, hence the InMM test. Both
// tools must have an installed profile.
bool mcTool::HasSameSteps(const mcTool* other) const {
    return other && m_profile && other->m_profile && other->m_data.InMM == m_data.InMM &&
           std::fabs(other->m_data.Stepover - m_data.Stepover) <= kSameValueTolerance &&
           std::fabs(other->m_data.Stepdown - m_data.Stepdown) <= kSameValueTolerance;
}

// The speed is widened to 64 bits so that the difference cannot overflow; being a whole number, it
// passes the tolerance only when the speeds are equal.
bool mcTool::HasSameRates(const mcTool* other) const {
    return other && m_profile && other->m_profile && other->m_data.RateUnits == m_data.RateUnits &&
           std::fabs(other->m_data.FeedRate - m_data.FeedRate) <= kSameValueTolerance &&
           std::fabs(other->m_data.PlungeRate - m_data.PlungeRate) <= kSameValueTolerance &&
           std::abs(int64_t(other->m_data.SpindleSpeed) - m_data.SpindleSpeed) <= kSameValueTolerance;
}

// ---- Copies -------------------------------------------------------------------------------------

std::unique_ptr<mcTool> mcTool::Clone(bool) const {
    // There is nothing to copy at this level, so callers must be ready for null; CloneForEnlarging
    // passes it on.
    return nullptr;
}

std::unique_ptr<mcTool> mcTool::CreateEnlargedCopy(double, bool) const {
    return nullptr;
}

// Takes over the source's id as well, so the copy counts as the same tool until NewId is called.
// `inMM` sets the units of the result. On false this tool is unchanged, since members are assigned
// only after the last check.
bool mcTool::CopyFrom(const mcTool& source, bool inMM) {
    const bool sourceInMM = source.InMM();
    const double f = mcUnitFactor(sourceInMM, inMM);
    // Everything is taken from the source before anything is changed: it may be this tool.
    const GUID id = source.m_id;
    const int type = source.m_type;
    const float radius = float(mcConvertLength(source.m_radius, sourceInMM, inMM));
    const float profileHeight = float(mcConvertLength(source.m_profileHeight, sourceInMM, inMM));
    mcToolData data;
    data.CopyFrom(source.m_data, inMM);

    std::unique_ptr<utCurveInterpolator> heightSample, radiusSample;
    std::unique_ptr<BulgePolyline> profile;
    const bool marker = type == TOOL_GROUP_START || type == TOOL_GROUP_END;
    // Group markers have no shape to copy. For other types both tables are required, and asking
    // for them builds those of a loaded tool that has not been looked up yet.
    if (!marker) {
        const utCurveInterpolator* sourceHeight = source.GetHeightSample();
        const utCurveInterpolator* sourceRadius = source.GetRadiusSample();
        if (!sourceHeight || !sourceRadius)
            return false;
        heightSample = sourceHeight->Clone();
        radiusSample = sourceRadius->Clone();
        if (!heightSample || !radiusSample)
            return false;
        if (source.m_profile) {
            profile = source.m_profile->Clone();
            if (!profile)
                return false;
        }
        // Radii and heights are both lengths, so one factor serves the tables and the profile; 1.0
        // means the units agree.
        if (f != 1.0) {
            heightSample->Scale(f);
            radiusSample->Scale(f);
            if (profile)
                profile->Scale(f);
        }
    }
    m_id = id;
    m_type = type;
    m_radius = radius;
    m_profileHeight = profileHeight;
    m_data = std::move(data);
    // For a marker heightSample is still null, so any tables this tool had are dropped.
    m_samples = heightSample
                    ? std::make_unique<mcToolProfileSamples>(std::move(heightSample), std::move(radiusSample))
                    : nullptr;
    m_profile = std::move(profile);
    return true;
}

// ---- Profile ------------------------------------------------------------------------------------

bool mcTool::SetProfile(const BulgePolyline& profile) {
    // Works on a clone, as the other overload takes ownership and may replace the profile by a
    // flattened one.
    std::unique_ptr<BulgePolyline> copy = profile.Clone();
    return copy && SetProfile(std::move(copy));
}

bool mcTool::SetProfile(std::unique_ptr<BulgePolyline> profile) {
    // The profile is taken to be in the tool's units. Each refusal comes before the first member
    // is assigned, so the old profile and tables survive it.
    if (!profile || !ProfileFitsFacetBudget(*profile, InMM()))
        return false;
    if (profile->HasBezier()) {
        profile = profile->Flatten(false, ProfileTolerance());
        if (!profile)
            return false;
    }
    // Built now and not on first look-up, because the radius and height below are read from the
    // tables. ToolDia in the cutting data is not changed here.
    std::unique_ptr<mcToolProfileSamples> samples = mcToolProfileSamples::BuildNow(*profile, SampleStep());
    if (!samples->HasTables())
        return false;
    m_radius = Largest(*samples->Radius());
    m_profileHeight = Largest(*samples->Height());
    m_samples = std::move(samples);
    m_profile = std::move(profile);
    return true;
}

// One infinite or NaN coordinate refuses the whole list before a polyline is made from it.
bool mcTool::SetProfileFromPoints(const std::vector<gePoint2>& points) {
    for (const gePoint2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return SetProfile(BulgePolyline::CreateFromPoints(points));
}

bool mcTool::SetProfileFromContour(const zdContour& contour) {
    return SetProfile(BulgePolyline::CreateFromContour(&contour));
}

std::unique_ptr<zdContour> mcTool::NewProfileContour() const {
    return std::make_unique<zdContour>(0, ContourTolerance());
}

// Radius and profile height keep their values; only the shape goes.
void mcTool::ClearProfile() {
    m_samples.reset();
    m_profile.reset();
}

// The allowance is in the tool's units and applies per side: with 0.5 a 6 mm cutter goes from
// radius 3 to 3.5 and diameter 7. The profile and its tables are not touched.
void mcTool::Grow(double allowance) {
    m_radius = float(m_radius + allowance);
    m_data.ToolDia += 2.0 * allowance;
    m_profileHeight = float(m_profileHeight + allowance);
}

// The negated test refuses NaN along with negative allowances. The allowance is only checked here,
// not applied: what comes back is a plain clone.
std::unique_ptr<mcTool> mcTool::CloneForEnlarging(double allowance, bool inMM) const {
    if (!(allowance >= 0.0))
        return nullptr;
    return Clone(inMM);
}

// ---- Archive ------------------------------------------------------------------------------------

bool mcTool::AcceptsType(int type) const {
    return type >= BALL_NOSE && type <= TOOL_GROUP_END;
}

// For a kind to call once mcTool::Serialize has read the common part, as that leaves a profile
// without stored tables parked in m_loadedProfile. The profile is installed only after the kind's
// version has been accepted.
int32_t mcTool::ReadKindVersion(Archive& ar, int32_t first, int32_t newest, const char* classAndMethod) {
    const int32_t version = ar.Read<int32_t>();
    if (version < first || version > newest)
        ThrowWrongVersion(classAndMethod);
    InstallLoadedProfile();
    return version;
}

// The stored radius and profile height stand (they were taken from the same samples when the
// tool was saved); the tables are built on first look-up.  Whatever would make sampling fail is
// checked here, so that a profile that cannot be sampled loads as none, as it always has.
void mcTool::InstallLoadedProfile() {
    // Moved out first, so the parked profile is used up whether or not it can be installed, and a
    // second call does nothing.
    std::unique_ptr<BulgePolyline> profile = std::move(m_loadedProfile);
    if (!profile)
        return;
    m_samples.reset();
    if (!ProfileFitsFacetBudget(*profile, InMM()))
        return;
    if (profile->HasBezier()) {
        profile = profile->Flatten(false, ProfileTolerance());
        if (!profile)
            return;
    }
    if (!mcToolProfileSamples::CanSample(*profile, SampleStep()))
        return;
    // The profile takes its final place before the samples are made from it, because `profile` is
    // empty after the move.
    m_profile = std::move(profile);
    m_samples = std::make_unique<mcToolProfileSamples>(*m_profile, SampleStep());
}

void mcTool::Serialize(Archive& ar) {
    if (ar.IsStoring()) {
        ar << kVersion << int32_t(m_type) << m_radius << m_profileHeight;
        m_data.Serialize(ar);
        // Nulls stand where the two samples are read back. The tables are not stored, since
        // loading can make them again from the profile.
        ar.WriteObject(nullptr);
        ar.WriteObject(nullptr);
        if (m_profile) {
            const QByteArray block = m_profile->Bytes();
            ar << int32_t(block.size());
            ar.Write(block.constData(), size_t(block.size()));
        } else {
            // A size of 0 stands for no profile; no block follows it.
            ar << int32_t(0);
        }
        ar << m_id;
        ar.WriteObject(nullptr);
        return;
    }

    const int32_t version = ar.ReadVersion(kVersion, "mcTool::Serialize");
    const int32_t type = ar.Read<int32_t>();
    // Checked before m_type is set, so that a file cannot give the object a type its class does
    // not accept.
    if (!AcceptsType(type))
        throw ArchiveError("mcTool::Serialize - tool type " + std::to_string(type) + " does not fit a " +
                           GetRuntimeClass()->name);
    m_type = type;
    ar >> m_radius >> m_profileHeight;
    m_data.Serialize(ar);
    std::unique_ptr<utCurveInterpolator> heightSample = ReadSample(ar);
    std::unique_ptr<utCurveInterpolator> radiusSample = ReadSample(ar);

    const int32_t profileSize = ar.Read<int32_t>();
    std::unique_ptr<BulgePolyline> profile;
    // Tested before the cast to size_t below, which would turn a negative size into a huge one.
    if (profileSize < 0)
        throw ArchiveError("mcTool::Serialize - negative profile size");
    if (profileSize > 0) {
        const QByteArray block = ar.ReadBytes(size_t(profileSize));
        profile = BulgePolyline::FromBlock(block);
        if (!profile)
            throw ArchiveError("mcTool::Serialize - the profile block is malformed");
    }
    // Version 1 ends before the id, so such a tool keeps the id it already has.
    if (version >= 2) {
        ar >> m_id;
        const size_t before = ar.Position();
        // Read even though nothing here uses it, to move the archive past it. It is owned only
        // when it was newly read; a back reference belongs to another owner and is let go.
        SerialObject* reserved = ar.ReadObject(nullptr);
        m_reserved.reset(reserved && ar.Position() - before > kLongestBackReference ? reserved : nullptr);
    }

    // Samples stored by older versions are kept when both hold a table.
    const bool bothSamples =
        heightSample && radiusSample && heightSample->HasTable() && radiusSample->HasTable();
    // One table alone is not enough: unless both are there, both are dropped and the profile has
    // to be sampled again.
    m_samples = bothSamples
                    ? std::make_unique<mcToolProfileSamples>(std::move(heightSample), std::move(radiusSample))
                    : nullptr;
    m_profile.reset();
    m_loadedProfile.reset();
    // With stored tables the profile is installed as it is. Otherwise it waits in m_loadedProfile,
    // because it still has to pass the checks in InstallLoadedProfile.
    if (profile) {
        if (bothSamples)
            m_profile = std::move(profile);
        else
            m_loadedProfile = std::move(profile);
    }
    // A kind samples it after checking its own version; a plain tool has none.
    if (GetRuntimeClass() == &classInfo)
        InstallLoadedProfile();
}

Archive& operator>>(Archive& ar, std::unique_ptr<mcTool>& tool) {
    // The same byte count as for samples tells a new tool from a reference to one that already has
    // an owner. `tool` is replaced only after the check, so it keeps its old value when this
    // throws; a stored null empties it.
    const size_t before = ar.Position();
    mcTool* read = ar.ReadObject<mcTool>();
    if (read && ar.Position() - before <= kLongestBackReference)
        throw ArchiveError("mcTool - the archive refers back to a tool read before");
    tool.reset(read);
    return ar;
}
