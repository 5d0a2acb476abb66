// Tool database and tool exchange files: any bytes load whole, in part with a status, or not at
// all, and what loaded saves again.  Seed: a small database of every common kind with groups.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"

GRAVIX_FUZZ_TARGET(ToolDatabase)(const uint8_t* data, size_t size) {
    gravixfuzz::Hooks();
    mcToolEntries read;
    const mcToolDbLoadReport report = mcToolDatabaseFile::FromBytes(GravixFuzzBytes(data, size), read);
    // What was read, give or take the group markers dropped or added to pair the groups up.
    const int64_t kept = int64_t(read.size());
    if (report.entriesRead < 0 || report.markerRepairs < 0 ||
        kept > report.entriesRead + report.markerRepairs || kept < report.entriesRead - report.markerRepairs)
        GravixFuzzFail();
    mcToolDatabaseFile::ToBytes(read); // what loaded must store again
    return 0;
}

GRAVIX_FUZZ_SEEDS(ToolDatabase) {
    mcToolEntries entries;
    auto start = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
    start->SetName(QStringLiteral("Router bits"));
    entries.push_back(std::move(start));
    mcToolData data;
    data.InMM = true;
    data.ToolDia = 6.0;
    data.Stepdown = 2.0;
    data.Stepover = 2.4;
    data.FeedRate = 1200;
    data.PlungeRate = 300;
    data.SpindleSpeed = 18000;
    data.ToolNumber = 1;
    entries.push_back(std::make_unique<mcEndMillTool>(data));
    data.ToolNumber = 2;
    entries.push_back(std::make_unique<mcVBitTool>(60.0, data));
    entries.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
    // A group's end before any start: the reader drops it.
    mcToolEntries unpaired;
    unpaired.push_back(std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData()));
    unpaired.push_back(std::make_unique<mcEndMillTool>(data));
    return {mcToolDatabaseFile::ToBytes(entries), mcToolDatabaseFile::ToBytes(unpaired)};
}
