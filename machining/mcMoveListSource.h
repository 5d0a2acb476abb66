#pragma once
// A toolpath's moves kept as a plain list, replayed into an output by the same rules as the
// toolpath's packed move buffer: the first rapid forces its position, arcs arrive whole only
// when the output accepts arcs (else as straight feed pieces), a plunge from above the start
// height is split into a rapid down to that height and the plunge, and a rotary toolpath needs
// an output with rotary support.
//
// It stands in for the toolpath classes where moves are made by hand (tests, benchmarks, the
// saver before toolpaths exist); the toolpath classes implement mcToolpathMoveSource
// themselves.
#include "machining/mcToolData.h"
#include "machining/mcToolpathMove.h"
#include "machining/mcToolpathMoveSource.h"
#include "machining/mcToolpathPosData.h"

#include <QString>
#include <optional>
#include <vector>

class mcMoveListSource : public mcToolpathMoveSource {
public:
    // Largest distance, in job units, between an arc and the straight pieces that replace it.
    static constexpr double kArcPieceToleranceMM = 0.001;
    static constexpr double kArcPieceToleranceInch = 0.00004;
    // A plunge keeps its X and Y within this (job units) and its A within kSameA (degrees).
    static constexpr double kSameXY = 0.00001;
    static constexpr double kSameA = 0.001;

    // `tool` empty: a toolpath without a tool, which cannot be replayed.  Heights are worked
    // out over the job's material block.
    mcMoveListSource(const QString& name, std::optional<mcToolData> tool, const mcToolpathPosData& position);

    void SetNotes(const QString& notes) { m_notes = notes; }
    void SetVisible(bool visible) { m_visible = visible; }
    void SetRotary(bool rotary) { m_rotary = rotary; }
    void SetName(const QString& name) { m_name = name; }

    void AddRapid(double x, double y, double z, double a = 0.0);
    void AddFeed(double x, double y, double z, double a = 0.0);
    void AddPlunge(double x, double y, double z, double a = 0.0);
    void AddRetract(double x, double y, double z, double a = 0.0);
    // An arc about (centreX, centreY) from the end of the move before to (x, y, z); Z changes
    // along it for a helix.  An end at its start is a full circle.
    void AddArc(double x, double y, double z, double centreX, double centreY, bool clockwise, double a = 0.0);

    int GetMoveCount() const { return int(m_records.size()); }
    bool IsRotary() const { return m_rotary; }

    QString GetName() const override { return m_name; }
    QString GetToolpathNotes() const override { return m_notes; }
    const mcToolData* GetToolData() const override { return m_tool ? &*m_tool : nullptr; }
    const mcToolpathPosData& GetPositionData() const override { return m_position; }
    bool IsVisible() const override { return m_visible; }
    bool OutputMoves(mcToolpathOutput* output, const mcMaterialBlock& block) override;

    // The arc move from `start` for an arc record (sweep and mid point worked out); exposed for
    // tests that build expected output.
    static mcToolpathMove MakeArcMove(double startX, double startY, double x, double y, double z,
                                      double centreX, double centreY, bool clockwise, double a);

private:
    enum class Kind { rapid, feed, arc, plunge, retract };
    struct Record {
        Kind kind;
        double x, y, z, a;
        double centreX = 0.0;
        double centreY = 0.0;
        bool clockwise = false;
    };

    void Add(Kind kind, double x, double y, double z, double a);
    bool OutputArcPieces(mcToolpathOutput* output, const mcToolpathMove& arc, double startZ, double startA);

    QString m_name;
    QString m_notes;
    std::optional<mcToolData> m_tool;
    mcToolpathPosData m_position;
    bool m_visible = true;
    bool m_rotary = false;
    std::vector<Record> m_records;
};
