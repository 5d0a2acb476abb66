#pragma once
// The one interface through which a toolpath's moves leave it: the post-processor, the
// simulation, the drawing outputs and the tile filter all receive the same replay.
//
// Run protocol: BeginOutput with the first toolpath's record, that toolpath's moves through
// OutputMove, then for each further toolpath BeginToolpath and its moves, then EndOutput.  Every
// operation answers false on failure; the caller stops the run at the first false.  The record
// handed to BeginOutput and BeginToolpath is borrowed and must live until EndOutput returns.
#include "machining/mcToolpathMove.h"
#include "platform/SerialObject.h"

#include <QString>
#include <cstdint>

class mcToolpathMoveSource;
class mcToolpathOutputInfo;
class utParameterList;

// Capability numbers of SupportsFeature; the numbers are part of the interface.
enum mcOutputFeature : int32_t {
    kFeatureToolChange = 0,
    kFeatureArcs = 1,
    kFeaturePrintDirect = 3,
    kFeatureRotary = 4,
    kFeatureWrapX = 5,
    kFeatureWrapY = 6,
    kFeatureRotaryIndex = 7,
    kFeatureDirectOutput = 8,
    kFeatureRapidPlungeToStartZ = 9,
    kFeatureTapeSplitting = 10,
    kFeatureRunProgramAfter = 11,
};

class mcToolpathOutput : public SerialObject {
    GX_DECLARE_SERIAL(mcToolpathOutput)
public:
    mcToolpathOutput() = default;
    ~mcToolpathOutput() override = default;
    mcToolpathOutput(const mcToolpathOutput&) = delete;
    mcToolpathOutput& operator=(const mcToolpathOutput&) = delete;

    virtual bool SupportsFeature(int32_t feature) const;
    // Starts a run with the first toolpath; `parameters` are the values shared with scripts
    // (may be null).
    virtual bool BeginOutput(mcToolpathOutputInfo* info, mcToolpathMoveSource* toolpath,
                             utParameterList* parameters) = 0;
    virtual bool BeginToolpath(mcToolpathOutputInfo* info) = 0;
    virtual bool OutputMove(const mcToolpathMove* move, bool forcePosition) = 0;
    virtual bool EndOutput() = 0;
    // The post-processor's direct-output text; none (null) for other outputs.
    virtual QString GetOutputText() const;

    // A rate in the feed-rate units of the current record's tool, as units per minute of the
    // output (mm/min when outputInMM, else inch/min); unchanged without a record.
    double ConvertFeedRate(double rate) const;
    static double ConvertFeedRate(double rate, int units, bool outputInMM);

    const mcToolpathOutputInfo* GetInfo() const { return info; }
    bool IsOutputInMM() const { return outputInMM; }

protected:
    mcToolpathOutputInfo* info = nullptr; // borrowed
    bool outputInMM = true;
};
