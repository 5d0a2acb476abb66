/*
 * Turns the text table into tool and group marker entries, and installs the shipped database for a
 * user who has none. Build strips comments, splits each line into tokens and then updates the
 * running notes, opens or closes a group, or makes a tool through MakeTool. Identifiers come from
 * FixedId, with separate key ranges for tools, markers and profiles. Seeding works on the saved
 * database instead of the text: it loads the shipped file, reorders the groups by unit and saves
 * the result to the user's path.
 */
#include "machining/mcDefaultToolTable.h"

#include "machining/mcBallNoseTool.h"
#include "machining/mcDrillTool.h"
#include "machining/mcEndMillTool.h"
#include "machining/mcEngravingTool.h"
#include "machining/mcToolDatabaseFile.h"
#include "machining/mcToolGroupMarker.h"
#include "machining/mcVBitTool.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstring>

namespace mcDefaultToolTableParts {

constexpr int kDefaultSpindleRpm = 18000;
// Tools use their own number as key, markers count up from 1000 and profiles use 2000 plus the
// tool number. Tool numbers must stay below 1000, or a tool could share an identifier with a
// marker.
constexpr int kMarkerKeyBase = 1000;
constexpr int kProfileKeyBase = 2000;

// A tool line's fields after the kind.
constexpr int kFixedFields = 7;

QStringList SplitLine(const QString& line) {
    // Quoted texts stay whole.
    static const QRegularExpression kToken(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    QStringList tokens;
    for (auto it = kToken.globalMatch(line); it.hasNext();) {
        const auto match = it.next();
        // An empty pair of quotes gives an empty but non-null first capture, so it stays a token;
        // a null one means the unquoted branch matched.
        tokens.append(match.captured(1).isNull() ? match.captured(2) : match.captured(1));
    }
    return tokens;
}

} // namespace mcDefaultToolTableParts

using namespace mcDefaultToolTableParts;

// Only the low 16 bits of the key are kept: 1003 is 0x03EB and ends the identifier with the bytes
// 03 EB. Keys 65536 apart would give the same one.
GUID mcDefaultToolTable::FixedId(int key) {
    GUID id;
    id.Data1 = 0x47525658; // "GRVX"
    id.Data2 = 0x544F;     // "TO"
    id.Data3 = 0x4F4C;     // "OL"
    id.Data4[6] = uint8_t(key >> 8);
    id.Data4[7] = uint8_t(key);
    return id;
}

namespace mcDefaultToolTableParts {

struct ToolLine {
    QString kind;
    int number = 0;
    bool inMM = true;
    double values[kFixedFields - 2] = {}; // diameter, step-down, step-over, feed, plunge
    double angle = 0.0;
    double flat = 0.0;
};

// Every build must ship the same bytes: the profile's own UUID becomes a fixed one too.
bool FixProfileId(mcTool& tool, int key) {
    if (!tool.GetProfile())
        return true;
    // The identifier is patched into a copy of the profile's bytes, and a new profile is rebuilt
    // from them and handed back to the tool. A block under 24 bytes (8 + 16) cannot hold one, and
    // the tool then fails.
    QByteArray block = tool.GetProfile()->Bytes();
    // BulgePolyline's header: int32 size, int32 flags, then the UUID.
    constexpr int kProfileUuidOffset = 8;
    const GUID id = mcDefaultToolTable::FixedId(kProfileKeyBase + key);
    if (block.size() < kProfileUuidOffset + int(sizeof id))
        return false;
    std::memcpy(block.data() + kProfileUuidOffset, &id, sizeof id);
    std::unique_ptr<BulgePolyline> profile = BulgePolyline::FromBlock(block);
    return profile && tool.SetProfile(std::move(profile));
}

std::unique_ptr<mcTool> MakeTool(const ToolLine& line, const QString& notes) {
    mcToolData data;
    data.InMM = line.inMM;
    data.ToolDia = line.values[0];
    data.Stepdown = line.values[1];
    data.Stepover = line.values[2];
    data.ClearStepover = line.values[2];
    data.FeedRate = line.values[3];
    data.PlungeRate = line.values[4];
    data.RateUnits = line.inMM ? MM_MIN : INCHES_MIN;
    data.SpindleSpeed = kDefaultSpindleRpm;
    data.ToolNumber = line.number;
    std::unique_ptr<mcTool> tool;
    if (line.kind == QLatin1String("endmill"))
        tool = std::make_unique<mcEndMillTool>(data);
    else if (line.kind == QLatin1String("ballnose"))
        tool = std::make_unique<mcBallNoseTool>(data);
    else if (line.kind == QLatin1String("vbit"))
        tool = std::make_unique<mcVBitTool>(line.angle, data);
    else if (line.kind == QLatin1String("drill"))
        tool = std::make_unique<mcDrillTool>(data, line.angle);
    else if (line.kind == QLatin1String("engraving"))
        tool = std::make_unique<mcEngravingTool>(line.angle, line.flat, data);
    if (!tool)
        return nullptr;
    tool->SetId(mcDefaultToolTable::FixedId(line.number));
    tool->SetNotes(notes);
    if (!FixProfileId(*tool, line.number))
        return nullptr;
    return tool;
}

// Extra fields each kind takes after the fixed ones.
int ExtraFields(const QString& kind) {
    if (kind == QLatin1String("vbit") || kind == QLatin1String("drill"))
        return 1;
    if (kind == QLatin1String("engraving"))
        return 2;
    if (kind == QLatin1String("endmill") || kind == QLatin1String("ballnose"))
        return 0;
    return -1;
}

} // namespace mcDefaultToolTableParts

// Entries collect in a local list and move to the caller's only after the last line has passed, so
// a failed build leaves `entries` as it was.
mcDefaultToolTableResult mcDefaultToolTable::Build(const QString& table, mcToolEntries& entries) {
    mcToolEntries built;
    QString notes;
    int depth = 0;
    int markers = 0;
    const QStringList lines = table.split(QLatin1Char('\n'));
    auto fail = [](int lineNumber, const QString& problem) {
        return mcDefaultToolTableResult{false, QStringLiteral("line %1: %2").arg(lineNumber).arg(problem)};
    };
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        // When the first # stands inside quotes, an odd number of quotes comes before it and the
        // line is kept, as in notes "size # 8"; an even count makes it the start of a comment.
        if (hash >= 0 && line.left(hash).count(QLatin1Char('"')) % 2 == 0)
            line.truncate(hash);
        const QStringList tokens = SplitLine(line);
        if (tokens.isEmpty())
            continue;
        const QString& head = tokens[0];
        // Notes stay in force for each tool line below until the next notes line. A notes, group
        // or end line with the wrong number of tokens matches none of these branches and is
        // refused further down as not a tool line.
        if (head == QLatin1String("notes") && tokens.size() == 2) {
            notes = tokens[1];
        } else if (head == QLatin1String("group") && (tokens.size() == 2 || tokens.size() == 3)) {
            auto marker = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_START, mcToolData());
            marker->SetName(tokens[1]);
            marker->SetFlag(tokens.size() == 3 && tokens[2] == QLatin1String("open"));
            // Start and end markers share one counter: a first group holding one nested group
            // takes 1000 and 1001 for the two starts, then 1002 and 1003 for the ends.
            marker->SetId(FixedId(kMarkerKeyBase + markers++));
            built.push_back(std::move(marker));
            ++depth;
        } else if (head == QLatin1String("end") && tokens.size() == 1) {
            if (depth == 0)
                return fail(n + 1, QStringLiteral("\"end\" with no open group"));
            auto marker = std::make_unique<mcToolGroupMarker>(TOOL_GROUP_END, mcToolData());
            marker->SetId(FixedId(kMarkerKeyBase + markers++));
            built.push_back(std::move(marker));
            --depth;
        } else {
            const int extra = ExtraFields(head);
            // Token counts include the kind: 8 for an endmill, 9 for a vbit, 10 for an engraving
            // tool.
            if (extra < 0 || tokens.size() != 1 + kFixedFields + extra)
                return fail(n + 1, QStringLiteral("not a tool line: ") + lines[n].trimmed());
            ToolLine tool;
            tool.kind = head;
            bool ok = true;
            tool.number = tokens[1].toInt(&ok);
            if (!ok || (tokens[2] != QLatin1String("mm") && tokens[2] != QLatin1String("in")))
                return fail(n + 1, QStringLiteral("bad number or unit"));
            tool.inMM = tokens[2] == QLatin1String("mm");
            for (int v = 0; v < kFixedFields - 2; ++v) {
                tool.values[v] = tokens[3 + v].toDouble(&ok);
                if (!ok)
                    return fail(n + 1, QStringLiteral("bad value ") + tokens[3 + v]);
            }
            if (extra >= 1)
                tool.angle = tokens[1 + kFixedFields].toDouble(&ok);
            // The test of ok comes first because this second conversion would overwrite the result
            // of a failed angle.
            if (ok && extra >= 2)
                tool.flat = tokens[2 + kFixedFields].toDouble(&ok);
            if (!ok)
                return fail(n + 1, QStringLiteral("bad angle or flat"));
            std::unique_ptr<mcTool> made = MakeTool(tool, notes);
            if (!made)
                return fail(n + 1, QStringLiteral("the tool cannot be made"));
            built.push_back(std::move(made));
        }
    }
    if (depth != 0)
        return fail(int(lines.size()), QStringLiteral("a group is not closed"));
    mcToolGroups::AssignGroupPaths(built);
    for (auto& entry : built)
        entries.push_back(std::move(entry));
    return {true, QString()};
}

void mcDefaultToolTable::PutUnitGroupsFirst(mcToolEntries& entries, bool metricFirst) {
    mcToolEntries preferred;
    mcToolEntries others;
    for (size_t i = 0; i < entries.size();) {
        // The run's end is never taken below i, so each pass consumes at least one entry and the
        // loop ends.
        const int last = std::max(mcToolGroups::RunEnd(entries, int(i)), int(i));
        // The first real tool decides for the whole run; a run holding only markers goes with the
        // others. With metric first, runs in the order in, mm, in, mm come out as mm, mm, in, in.
        bool inPreferredUnit = false;
        for (int k = int(i); k <= last; ++k) {
            const mcTool* entry = entries[size_t(k)].get();
            if (!mcToolGroups::IsStart(entry) && !mcToolGroups::IsEnd(entry)) {
                inPreferredUnit = entry->InMM() == metricFirst;
                break;
            }
        }
        mcToolEntries& side = inPreferredUnit ? preferred : others;
        for (int k = int(i); k <= last; ++k)
            side.push_back(std::move(entries[size_t(k)]));
        i = size_t(last) + 1;
    }
    entries.clear();
    for (auto& entry : preferred)
        entries.push_back(std::move(entry));
    for (auto& entry : others)
        entries.push_back(std::move(entry));
}

mcToolDbSeedResult mcSeedToolDatabase(const QString& shippedPath, const QString& userPath, bool metricFirst,
                                      utDiagnosticSink* sink) {
    if (QFileInfo::exists(userPath))
        return mcToolDbSeedResult::UserFileKept;
    if (!QFileInfo(shippedPath).isFile())
        return mcToolDbSeedResult::NoShippedFile;
    mcToolEntries entries;
    // An incomplete load stops here, before a partial database could be written to the user's
    // path, where the next start would keep it.
    if (!mcToolDatabaseFile::Load(shippedPath, entries, sink).Complete())
        return mcToolDbSeedResult::Failed;
    mcDefaultToolTable::PutUnitGroupsFirst(entries, metricFirst);
    const mcToolDbSaveReport report = mcToolDatabaseFile::Save(entries, userPath, sink);
    return report.status == mcToolDbStatus::Ok ? mcToolDbSeedResult::Copied : mcToolDbSeedResult::Failed;
}
