#pragma once
// One machining operation as the job keeps it: a named, identified object that owns its cutter,
// its position data (safe Z, start gap, home point), the entity group of the vectors it was
// made from, its named parameters and its packed moves (mcMoveBlock).  Every toolpath kind
// derives from it and inherits the move-stream operations: replay into an output
// (OutputMoves), start and end queries, statistics and whole-buffer edits.
//
// The move block is always sound (validated when it is set or loaded) and every walk over it is
// bounded by its byte count (mcMoveWalker).  Builders produce blocks through mcMoveWriter, whose
// writing run is checked against the size of the sizing run.
//
// Archive form (class "mcToolpath", schema 1), version 5:
//   int32 version; 16 id bytes; name (string); tool (object reference, may be null); position
//   data inline (its own form, no class information); byte 1 when an entity group follows, then
//   the group (object reference); int32 move byte count and that many bytes of records (nothing
//   for a count of 0 or less); byte source-complete (from 2); parameter list inline and 16 group
//   id bytes (from 3); byte visible (from 4); int32 preview colour set and uint32 colour word
//   (from 5).  Versions 1 to 5 are read; items a version lacks keep their constructor values.
#include "cad/zeEntityGroup.h"
#include "geometry/geBox2.h"
#include "geometry/gePoint3.h"
#include "geometry/z3dDrawable.h"
#include "machining/mcMoveBlock.h"
#include "machining/mcMovePoint.h"
#include "machining/mcTool.h"
#include "machining/mcToolpathMoveSource.h"
#include "machining/mcToolpathPosData.h"
#include "platform/Guid.h"
#include "util/utParameterObject.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct geMatrix3;
class mcMaterialBlock;
class gxCadDocument;
class gxCadObjectList;
class mcHeightGrid;
class mcMoveWriter;
class mcToolpathOutput;
class mcToolpathManager;
class mcToolpathOutputState;
struct mcSimulationOptions;
class zdArcSpan;

// Cached move lengths of a toolpath, in its units; a zero-filled record (valid 0) is not
// computed.  Arc moves count as their straight pieces.
struct mcToolpathStatistics {
    int32_t valid = 0;
    double feedLength = 0.0;
    double plungeLength = 0.0;
    double retractLength = 0.0;
    double rapidLength = 0.0;
    double minZ = 0.0;

    bool operator==(const mcToolpathStatistics&) const = default;
};

class mcToolpath : public z3dDrawable, public utParameterObject, public mcToolpathMoveSource {
    GX_DECLARE_SERIAL(mcToolpath)
public:
    static constexpr int32_t kVersion = 5;
    // Colour word: low 24 bits a COLORREF (0x00BBGGRR), high byte the preview slot.
    static constexpr uint32_t kNoPreviewColour = 0x020100;
    static constexpr const char* kSimulateNoJobText =
        "The toolpath \"%1\" belongs to no job: there is no material block to simulate it on.";
    static constexpr uint32_t kDefaultColourWord = 0x00020100;
    static constexpr uint32_t kColourMask = 0x00FFFFFF;
    static constexpr int kSlotShift = 24;
    // Minimum Z of statistics before any move lowered it.
    static constexpr double kNoMinZ = 99999.0;
    // Start of the smallest Z tracked over one toolpath's moves.
    static constexpr double kStatisticsStartZ = 999999.9;
    // Squared length below which a builder's retract or rapid is not written.
    static constexpr double kNegligibleMoveSquared = 1e-11;
    // A link's plunge is written only when Z changes by more than this.
    static constexpr double kLinkPlungeZ = 0.00001;
    // Same rotary angle, degrees.
    static constexpr double kSameAngle = 0.001;
    // A plunge is vertical when its XY moves less than this (toolpath units).
    static constexpr double kVerticalXY = 0.00001;

    // Empty name, no tool, the job's default position data, new id, nil group id, no entity
    // group, no moves.
    mcToolpath();
    // As above, then takes the tool and the entity group and copies name and position data.
    mcToolpath(const QString& name, std::unique_ptr<mcTool> tool, const mcToolpathPosData& posData,
               std::unique_ptr<zeEntityGroup> entityGroup);
    mcToolpath(const mcToolpath&) = delete;
    mcToolpath& operator=(const mcToolpath&) = delete;
    ~mcToolpath() override;

    void Serialize(Archive& ar) override;

    // ---- Identity -------------------------------------------------------------------------
    const GUID& GetId() const { return m_id; }
    void SetId(const GUID& id) { m_id = id; }
    const GUID& GetGroupId() const { return m_groupId; }
    void SetGroupId(const GUID& id) { m_groupId = id; }
    bool HasGroupId() const;
    // True when `id` is not nil and equals the group id.
    bool IsInGroup(const GUID& id) const;
    QString GetName() const override { return m_name; }
    // An empty text is ignored.
    void SetName(const QString& name);

    // ---- Tool, position data, entity group --------------------------------------------------
    mcTool* GetTool() const { return m_tool.get(); }
    // Keeps a clone of the tool (in its own units); false for null or a failed clone.
    bool SetTool(const mcTool* tool);
    const mcToolpathPosData& GetPosData() const { return m_posData; }
    void SetPosData(const mcToolpathPosData& posData) { m_posData = posData; }
    zeEntityGroup* GetEntityGroup() const { return m_entityGroup.get(); }
    void SetEntityGroup(std::unique_ptr<zeEntityGroup> group);
    // What CopyFrom takes from the other toolpath.
    struct CopyOptions {
        bool entityGroup = false;
        // The parameter list: replaced by the other's, or with mergeParameters merged into
        // (replacing existing keys, hidden keys too).
        bool parameters = false;
        bool mergeParameters = false;
        // The id and the group id.
        bool ids = false;
    };
    // False for null.  When neither the entity group nor the parameters are asked for, false
    // unless ids.
    bool CopyFrom(const mcToolpath* other, const CopyOptions& options);
    bool CopyFrom(const mcToolpath* other, bool copyEntityGroup, bool copyParameters, bool mergeParameters,
                  bool copyIds);

    // ---- Notes, colours, caches --------------------------------------------------------------
    void SetToolpathNotes(const QString& notes);
    QString GetToolpathNotes() const override;
    bool IsPreviewColourSet() const { return m_previewColourSet != 0; }
    void SetPreviewColourSet(bool set) { m_previewColourSet = set ? 1 : 0; }
    uint32_t GetPreviewColour() const { return m_colourWord & kColourMask; }
    void SetPreviewColour(uint32_t rgb);
    int GetPreviewSlot() const { return int(m_colourWord >> kSlotShift); }
    // Only the toolpath manager hands slots out.
    void SetPreviewSlot(int slot);
    uint32_t GetColourWord() const { return m_colourWord; }
    bool GetDrawMoves() const { return m_drawMoves; }
    void SetDrawMoves(bool draw) { m_drawMoves = draw; }
    bool GetDrawCutPolylines() const { return m_drawCutPolylines; }
    void SetDrawCutPolylines(bool draw) { m_drawCutPolylines = draw; }
    bool IsSourceComplete() const { return m_sourceComplete; }
    void SetSourceComplete(bool complete) { m_sourceComplete = complete; }

    // The cached statistics, computed when not valid (minimum Z 0 without moves).
    const mcToolpathStatistics& GetStatistics();
    // Zero-fills the cached statistics (after the moves changed).
    void ClearStatistics() { m_statistics = {}; }
    // The cached machining-time estimate in seconds; computed through the installed estimator
    // when `recompute` or not cached yet (-1 without an estimator).
    int GetEstimatedTime(bool recompute);
    using TimeEstimator = std::function<int(mcToolpath&)>;
    // The machining-time estimator of the toolpath forms (empty: none).
    static void SetTimeEstimator(TimeEstimator estimator);

    // ---- Its manager ------------------------------------------------------------------------
    // The manager holding the toolpath; the manager sets it on the way in and clears it on the
    // way out.  Its job's block places the heights the moves are drawn, offset and replayed
    // over, and its tiling gives the tile drawn.
    virtual void SetManager(mcToolpathManager* manager) { m_manager = manager; }
    mcToolpathManager* GetManager() const { return m_manager; }
    // The block of the manager's job; null outside a manager or before the manager has one.
    const mcMaterialBlock* GetJobBlock() const;

    // ---- Drawable --------------------------------------------------------------------------
    // The moves (DrawMoves without a start point), then the cut polylines, as switched on.
    bool Draw(z3dGraphicsView* view) override;
    // Every move in its kind's colour, as the view's display switches allow; under rotary
    // wrapping (mcRotaryWrapping) linear moves are drawn on the cylinder like rotary ones.  A
    // `start` with every coordinate set (not mcMovePoint::kNone) replaces the start marker's
    // point, so that a composite toolpath chains its members.  Heights over the job's block:
    // false, nothing drawn, outside a manager with a block.
    bool DrawMoves(z3dGraphicsView* view, const gePoint3& start);
    // The same, and `end` (may be null) says where the drawing stopped: the last point drawn,
    // through the active tile too (every coordinate mcMovePoint::kNone when nothing was drawn).
    // The next member of a composite starts from there.
    bool DrawMoves(z3dGraphicsView* view, const gePoint3& start, gePoint3* end);
    // The feeds as polylines in the feed colour.
    bool DrawCutPolylines(z3dGraphicsView* view);
    // The box of every visited record's start and end; under rotary wrapping the points are
    // placed on the cylinder and long moves add inner points, so that a full turn bounds to the
    // cylinder rather than to its chord.
    bool CalculateBounds() override;

    // ---- Virtual operations on the moves -----------------------------------------------------
    // The fallback edit for toolpaths without an editing form, on the open drawing (may be
    // null): nothing here.
    virtual bool Edit(gxCadDocument* document);
    // Run before every edit, whether a form or Edit does it: a kind may set the parameters that
    // name and fill its form.  Nothing here.
    virtual void PrepareForEditing() {}
    // Maps XY of every record (arc headers' centres and mid points too) through the transform.
    virtual void Transform(const geMatrix3& matrix);
    // Adds this toolpath's move lengths to `record` and lowers its minimum Z; marks it valid.
    virtual void CalcStatistics(mcToolpathStatistics& record);
    virtual bool IsEmpty() const { return m_moves.IsEmpty(); }
    // The packed records; null without moves.
    virtual const uint8_t* GetMoveData() const { return m_moves.Data(); }
    int32_t GetMoveByteCount() const { return m_moves.ByteCount(); }
    const mcMoveBlock& GetMoveBlock() const { return m_moves; }
    // Stores the point as the home point; with moves rewrites the start marker and the first
    // rapid to start there.  False when the block does not begin with a start marker followed
    // by a rapid (the home point is set in any case).
    virtual bool SetStartPoint(const gePoint3& point);
    // End point of the last record before the end marker; None without moves.
    virtual mcMovePoint GetEndPoint() const;
    // Start of the first feed or plunge (A 0); None when there is none.
    virtual mcMovePoint GetFirstCutPoint() const;
    // Replaces the moves.  An unsound block is refused: the toolpath is left without moves,
    // `error` (may be null) says why and the answer is false.  Neither the cached box nor the
    // statistics are cleared.
    virtual bool SetMoveData(std::vector<uint8_t> bytes, QString* error = nullptr);
    bool SetMoveData(mcMoveBlock block);
    // Replays the moves into the output (see mcToolpathOutputState for stepped runs; a state
    // made here takes the job's block of the manager).  True when every move was accepted;
    // false when the state fails or the output refuses a move.
    virtual bool OutputMoves(mcToolpathOutput* output, mcToolpathOutputState* state);
    // The same over the given job's block.
    bool OutputMoves(mcToolpathOutput* output, const mcMaterialBlock& block) override;
    // Replays the moves into the material simulation of `model` (a simulation output made here
    // when `output` is null; a state made here when `state` is null).  False without a tool or
    // moves, when the output refuses to begin, or when the replay stops (cancelled).  Without a
    // state, a toolpath outside a manager has no job block to start from: reported through the
    // options' sink (kSimulateNoJobText), false.  The application counts as working for the whole
    // call.
    bool Simulate(mcHeightGrid& model, const mcSimulationOptions& options, mcToolpathOutput* output = nullptr,
                  mcToolpathOutputState* state = nullptr);
    // The box of the start and end points of feeds and plunges (arc pieces included).
    virtual geBox2 GetXYBounds() const;
    // Multiplies X, Y, Z of every record; nothing for a factor not above 0.
    virtual void Scale(double factor);
    // Raises every start and end Z below z to z.
    virtual void ClampMinZ(double z);
    // Moves the cuts by dz (toolpath units; heights at the toolpath's safe Z stay unless a feed
    // continues into a feed) and, when `posData` differs from the toolpath's own, the heights at
    // the old safe Z to the new one and the start to the new home point; then takes `posData`.
    // Arc headers follow their pieces, so an output taking arcs whole writes the new Z.  Safe Z
    // lies over the job's block: outside a manager with a block nothing changes.
    virtual void OffsetZ(const mcToolpathPosData& posData, double dz);
    // Turns the segments of a toolpath read from the photo-carving product's files into one:
    // rapids after segment ends become feeds, inner markers go.  False when there is no segment
    // start or end marker.
    bool MergeSegments();

    // ---- Move builders -----------------------------------------------------------------------
    // A retract from `current` straight up to safe Z (when not negligible); `current` follows.
    // Safe Z lies SafeZGap above the surface of the job's `block`; the forms without a block
    // take the application's.
    void AppendRetract(mcMovePoint& current, mcMoveWriter& writer, const mcMaterialBlock& block) const;
    // From the end of one cut to the start of the next: a plunge when only Z differs below safe
    // Z, else retract, rapid at safe Z and plunge, each only when not negligible.
    void AppendLink(mcMovePoint& current, const mcMovePoint& target, mcMoveWriter& writer,
                    const mcMaterialBlock& block) const;

    // ---- Move source for outputs -------------------------------------------------------------
    const mcToolData* GetToolData() const override;
    const mcToolpathPosData& GetPositionData() const override { return m_posData; }
    bool IsVisible() const override { return IsVisibleFlagSet(); }

protected:
    // With "Tile Toolpaths" on and an active tile, the moves drawn through the tile (clipped to
    // it), `drawn` set and `end` (may be null) where the tile's drawing stopped; the answer is
    // the replay's.
    bool DrawTiledMoves(z3dGraphicsView* view, const gePoint3& start, bool& drawn, gePoint3* end = nullptr);
    // After an edit in place: the cached box and statistics are stale.
    void MovesChanged();
    mcMoveBlock& MutableMoves() { return m_moves; }

private:
    GUID m_id{};
    GUID m_groupId{};
    QString m_name;
    std::unique_ptr<mcTool> m_tool;
    mcToolpathPosData m_posData{utJobContext::Millimetres()}; // given, set or read before use
    mcToolpathManager* m_manager = nullptr;
    mcToolpathStatistics m_statistics;
    bool m_drawMoves = true;
    bool m_drawCutPolylines = false;
    std::unique_ptr<zeEntityGroup> m_entityGroup;
    mcMoveBlock m_moves;
    std::vector<gePoint3> m_pointScratch;
    bool m_sourceComplete = false;
    int32_t m_estimatedTime = -1;
    int32_t m_previewColourSet = 0;
    uint32_t m_colourWord = kDefaultColourWord;
};

// 0.001 in a millimetre job, else the same length in inches: the builders' point tolerance.
double MoveTolerance(const utJobContext& job);
// Absolute Z of a depth below the block's surface, in single precision.
float DepthToZ(double depth, const mcMaterialBlock& block);
// Rotary moves are measured and drawn in steps of at most half a degree.
inline constexpr double kMcRotaryStepsPerDegree = 2.0;
// The point at `angleDegrees` on a cylinder of `radius` about the Y axis:
// (radius sin A, axial, radius cos A).
gePoint3 RotaryToCartesian(double axial, double radius, double angleDegrees);

// One arc span of a contour as moves: an arc header and its pieces (feeds at start Z), or a
// single feed when the arc is negligibly bent within `tolerance` or polygonises to fewer than 3
// points.  Returns the bytes added; 0 (nothing added) when polygonising fails.
int32_t AppendArcSpan(const zdArcSpan& arcSpan, const gePoint3& start, const gePoint3& end,
                      mcMoveWriter& writer, double tolerance, std::vector<gePoint3>& pointScratch);

// Reads one toolpath object of any kind into `toolpath` (null for a null reference);
// ArchiveError for another class or a reference to a toolpath read before.
Archive& operator>>(Archive& ar, std::unique_ptr<mcToolpath>& toolpath);
