/*
 * Runs a nest through the nesting library's C-style interface and turns its answers into placed
 * copies. An engine opens the library and registers static callbacks, SetParts and AddSheet take
 * ownership of the input, and Nest then sends the parameters and sheets and starts the run. During
 * that run the library calls back: it asks for outlines by identifier, reports progress and
 * announces finished sheets, whose copies CollectSheet reads back into m_results. The callbacks
 * carry no context pointer, so they find the engine through g_engine. Failures gather in m_failed,
 * which is not cleared here, so an engine that has failed yields no layout.
 */
#include "calc/nestEngine.h"

#include "geometry/zdContour.h"
#include "util/utDiagnostics.h"
#include "util/utProgressBar.h"

#include <QDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The engine the library's callbacks reach; at most one at a time.
nestEngine* g_engine = nullptr;
// The running number of part identifiers.
int g_partNumber = 1;

// The metric and inch values are nearly the same length: 0.05 / 25.4 is about 0.002.
constexpr double kChordToleranceMM = 0.05;
constexpr double kChordToleranceInch = 0.002;
// Outline points closer than this many default tolerances to the last sent one are skipped.
constexpr double kPartStepFactor = 10.0;
// Decides only whether SendOutline still has to add a closing line; it does not thin out points.
constexpr double kClosingPointTolerance = 0.00001;
// 0.5 mm in inches, 0.5 / 25.4, so that ForJob gives the same resolution in either unit.
constexpr double kResolutionInch = 0.01968503937;
constexpr int kFixedSheetValue = 999;
constexpr int kAlwaysN = 'N';
// Options values the library takes as they are.
constexpr int kPartFixedOne = 1;
constexpr int kPartFixedTwo = 2;
constexpr char kNestMessageId[] = "NestLibraryMessage";
constexpr unsigned kNestMessageStyle = 0x80;

// The identifier is the running number and the group's address in hex, such as "3 1F40A0". The
// library hands this text back in its callbacks and results, and FindPart compares it whole, so it
// has to differ between the parts of one nest.
std::string MakePartIdentifier(const zdContourGroup* group) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %llX", g_partNumber,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(group)));
    ++g_partNumber;
    return text;
}
} // namespace

// ---- Parts, sheets and placed copies --------------------------------------------------------------

void nestPartData::ResetPartNumber() {
    // Numbers repeat after this. Parts alive at the same time still get different identifiers,
    // because their groups lie at different addresses.
    g_partNumber = 1;
}

// Input that is refused leaves the part without a group, and Measure is not reached, so it gets no
// size or identifier either. OnPartGeometry treats a part without a group as a failure.
nestPartData::nestPartData(std::unique_ptr<zdContour> contour, int minimumCopies, int maximumCopies) {
    if (!contour || contour->IsEmpty() || contour->IsSinglePoint() || !contour->IsClosed() ||
        minimumCopies < 1 || maximumCopies < minimumCopies)
        return;
    m_minimumCopies = minimumCopies;
    m_maximumCopies = maximumCopies;
    m_group = std::make_unique<zdContourGroup>(true);
    m_group->AddTail(std::move(contour));
    Measure();
}

// Unlike the single contour above, the group's contours are not checked for being closed;
// SendOutline leaves out the open ones.
nestPartData::nestPartData(std::unique_ptr<zdContourGroup> group, int kind, int minimumCopies,
                           int maximumCopies) {
    if (!group || group->IsEmpty() || minimumCopies < 1 || maximumCopies < minimumCopies)
        return;
    m_kind = kind;
    m_minimumCopies = minimumCopies;
    m_maximumCopies = maximumCopies;
    m_group = std::move(group);
    Measure();
}

// Runs last in both constructors, since it needs m_group in place: the size comes from its box and
// the identifier from its address. An invalid box leaves the size as it was.
void nestPartData::Measure() {
    const geBox2 box = m_group->BoundingBox2D();
    if (!box.IsInvalid()) {
        m_width = box.max.x - box.min.x;
        m_height = box.max.y - box.min.y;
    }
    m_identifier = MakePartIdentifier(m_group.get());
}

// The boundary stays null, and that is how Nest knows to announce the sheet as rectangular.
std::unique_ptr<nestSheetData> nestSheetData::Rectangle(double width, double height) {
    auto sheet = std::make_unique<nestSheetData>();
    sheet->width = width;
    sheet->height = height;
    return sheet;
}

std::unique_ptr<nestSheetData> nestSheetData::Bounded(std::unique_ptr<zdContourGroup> boundary) {
    if (!boundary || boundary->IsEmpty())
        return nullptr;
    auto sheet = std::make_unique<nestSheetData>();
    sheet->identifier = "Sheet - Vectors";
    // Measured before the boundary is moved into the sheet, as the local pointer is empty
    // afterwards.
    const geBox2 box = boundary->BoundingBox2D();
    if (!box.IsInvalid()) {
        sheet->width = box.max.x - box.min.x;
        sheet->height = box.max.y - box.min.y;
    }
    sheet->boundary = std::move(boundary);
    return sheet;
}

// Read from the right, the product mirrors in x, turns about the origin, then moves by x and y. A
// mirrored copy turned by 180 degrees and placed at (10, 5) takes the point (1, 0) to (-1, 0),
// back to (1, 0), then to (11, 5). Call it again after changing any of these values, as the
// transform is stored.
void nestNestedPart::ComputeTransform() {
    const geMatrix3 mirror = mirrored ? ScalingMatrix2D(geVector2(-1.0, 1.0)) : IdentityMatrix2D();
    transform =
        TranslationMatrix2D(geVector2(x, y)) * RotationMatrix2D(gePoint2(0.0, 0.0), angleDegrees) * mirror;
}

nestParameters nestParameters::ForJob(const utJobContext& job) {
    nestParameters parameters;
    parameters.resolution = job.ByUnits(0.5, kResolutionInch);
    return parameters;
}

// ---- The engine -----------------------------------------------------------------------------------

nestEngine::nestEngine(nestLibrary& library, const utJobContext& job, const QString& title,
                       utProgressBar* progress, utDiagnosticSink& sink)
    : m_library(library), m_job(job), m_sink(sink), m_title(title), m_progress(progress) {
    // A second engine fails at once and leaves m_global unset, so its Close touches neither the
    // library nor the first engine's g_engine.
    if (g_engine) {
        m_failed = true;
        return;
    }
    // Set before Open, because a message the library sends while opening is dropped when there is
    // no engine to reach.
    g_engine = this;
    m_global = true;
    m_chordTolerance = job.ByUnits(kChordToleranceMM, kChordToleranceInch);
    Open();
}

nestEngine::~nestEngine() {
    Close();
}

bool nestEngine::Open() {
    const QByteArray folder = QDir::toNativeSeparators(QDir::tempPath()).toLocal8Bit();
    // Set before the library is called, so that Close also closes it when one of the steps below
    // fails halfway.
    m_open = true;
    // The chain stops at the first call that returns 0, so the later callbacks are then not
    // registered.
    if (!m_library.NOpenNestLib(folder.constData(), 1, &nestEngine::OnMessage) ||
        !m_library.NStartSettingCallBacks() || !m_library.NSetProgressFunctionCB(&nestEngine::OnProgress) ||
        !m_library.NSetNewPartGeomHandleCB(&nestEngine::OnPartGeometry) ||
        !m_library.NSetNewSheetGeomHandleCB(&nestEngine::OnSheetGeometry) ||
        !m_library.NSetNestedSheetResultCB(&nestEngine::OnSheetResult) ||
        !m_library.NSetNestedOrderResultCB(&nestEngine::OnOrderResult) || !m_library.NEndSettingCallBacks()) {
        m_failed = true;
        return false;
    }
    return true;
}

// Ends the session once; m_global makes a second call do nothing. The list returned by Nest and
// the parts its copies point to are destroyed here, so callers must be done with them.
void nestEngine::Close() {
    if (!m_global)
        return;
    // Closed while g_engine is still set, so messages sent during closing still reach the sink.
    if (m_open)
        m_library.NCloseNestLib();
    m_open = false;
    g_engine = nullptr;
    m_global = false;
    m_sheets.clear();
    m_parts.clear();
    m_results.clear();
}

// The parts are stored before they are announced, so FindPart knows them whenever the library asks
// for an outline. A refusal midway leaves the engine failed.
bool nestEngine::SetParts(nestPartList parts) {
    if (m_failed || parts.empty())
        return false;
    m_parts = std::move(parts);
    if (!m_library.NStartNewPartList()) {
        m_failed = true;
        return false;
    }
    for (const auto& part : m_parts) {
        if (!m_library.NAddPartInfo(part->Identifier().c_str(), part->MinimumCopies(), part->MaximumCopies(),
                                    0, part->Width(), part->Height(), part->RotationStep(), kAlwaysN,
                                    kPartFixedOne, kPartFixedTwo, 0, part->AllowMirroring() ? 1 : 0)) {
            m_failed = true;
            return false;
        }
        // The base for the percentage in Progress: parts with minimums of 3 and 2 make 5, so the
        // second placed copy shows 40 percent.
        m_totalCopies += part->MinimumCopies();
    }
    if (!m_library.NEndNewPartList()) {
        m_failed = true;
        return false;
    }
    return true;
}

// Only stores the sheet; the library hears of it in Nest, in the order added.
bool nestEngine::AddSheet(std::unique_ptr<nestSheetData> sheet) {
    if (m_failed || !sheet)
        return false;
    m_sheets.push_back(std::move(sheet));
    return true;
}

bool nestEngine::SetParameters(const nestParameters& parameters) {
    if (!m_library.NStartSetParams() || !m_library.NSetResolution(parameters.resolution)) {
        m_failed = true;
        return false;
    }
    m_library.NSetPartDistType(0);
    // The library takes half the diameter: a 6 mm tool is passed as 3.
    if (!m_library.NSetCutterDiameter(parameters.toolDiameter * 0.5) ||
        !m_library.NSetClearance(parameters.clearance) ||
        !m_library.NSetFitPartInPart(parameters.partInPart ? 1 : 0, 1) ||
        !m_library.NSetSearch(parameters.searchSeconds, parameters.searchTries, parameters.seed) ||
        !m_library.NEndSetParam()) {
        m_failed = true;
        return false;
    }
    return true;
}

// Allows one successful run per engine, as results already present make it return null. The
// returned list belongs to the engine and lasts until Close.
const std::vector<std::unique_ptr<nestNestedPart>>* nestEngine::Nest(const nestParameters* parameters) {
    m_sheetCounter = 0;
    m_placed = 0;
    m_titleShown = false;
    if (m_failed || !parameters || m_sheets.empty() || !m_results.empty())
        return nullptr;
    if (!SetParameters(*parameters))
        return nullptr;
    if (!m_library.NStartNestOrder()) {
        m_failed = true;
        return nullptr;
    }
    for (const auto& sheet : m_sheets) {
        if (!m_library.NAddSheetInfo(sheet->identifier.c_str(), kFixedSheetValue, 1, sheet->boundary ? 0 : 1,
                                     sheet->width, sheet->height, 0, 0.0, 0.0, 0.0, 0.0, sheet->startCorner,
                                     sheet->direction, kAlwaysN, 1, sheet->borderGap, 0, 0)) {
            m_failed = true;
            return nullptr;
        }
    }
    // The sheet callback fills m_results during this call. m_failed is checked as well, since a
    // callback can set it while the library itself reports success; a run that placed nothing also
    // counts as failed.
    if (!m_library.NNestOrder() || m_failed || m_results.empty()) {
        m_failed = true;
        return nullptr;
    }
    return &m_results;
}

// A quick test on box sizes alone, so true does not promise a layout. On a 100 x 50 sheet
// (diagonal 111.8) a 90 x 60 part passes with diagonal 108.2 and longer side 90, although it is
// taller than the sheet.
bool nestEngine::PartsFitSheet(double sheetWidth, double sheetHeight, const nestPartList& parts) {
    // Written as negated comparisons so that NaN sizes are refused too.
    if (!(sheetWidth > 0.0) || !(sheetHeight > 0.0) || parts.empty())
        return false;
    const double sheetDiagonal = std::hypot(sheetWidth, sheetHeight);
    const double sheetSide = std::max(sheetWidth, sheetHeight);
    for (const auto& part : parts) {
        if (std::hypot(part->Width(), part->Height()) > sheetDiagonal ||
            std::max(part->Width(), part->Height()) > sheetSide)
            return false;
    }
    return true;
}

// Gives null for an empty identifier and for every lookup once the engine has failed. The pointer
// stays owned by m_parts.
const nestPartData* nestEngine::FindPart(const char* identifier) const {
    if (m_failed || !identifier || !*identifier)
        return nullptr;
    for (const auto& part : m_parts) {
        if (part->Identifier() == identifier)
            return part.get();
    }
    return nullptr;
}

const nestSheetData* nestEngine::FindSheet(const char* identifier) const {
    if (m_failed || !identifier || !*identifier)
        return nullptr;
    for (const auto& sheet : m_sheets) {
        if (sheet->identifier == identifier)
            return sheet.get();
    }
    return nullptr;
}

// Sends each closed contour as one profile of straight lines, with curves broken up to the chord
// tolerance.
int nestEngine::SendOutline(const zdContourGroup& group, double minimumStep) {
    m_library.NDwgGeomStart();
    m_library.NDwgProfsStart(0);
    const double minimumStepSq = minimumStep * minimumStep;
    for (const zdContour* contour : group.Contours()) {
        if (contour->IsEmpty() || !contour->IsClosed())
            continue;
        m_library.NDwgClosedProfStart(-1);
        const gePoint3 start = contour->StartPoint3D();
        gePoint3 last = start;
        int count = 0;
        contour->PolygonizeWith(
            [&](const gePoint3& p, zdPointPosition position, const zdSpan*, zdSpanType) {
                if (position == zdPointPosition::Inner || position == zdPointPosition::Last) {
                    // The distance is taken from the last point sent, not the last one seen, so
                    // short steps add up. With a step of 0.1 and points at 0.04, 0.08 and 0.12
                    // along a line, the first two are skipped and one line runs from 0 to 0.12.
                    if ((p - last).LengthSq() > minimumStepSq) {
                        m_library.NDwgAddLine(last.x, last.y, p.x, p.y);
                        last = p;
                    }
                } else if (count == 0) {
                    last = p;
                }
                ++count;
                return true;
            },
            false, m_chordTolerance);
        // Closes the profile from the last point sent, which also covers end points skipped for
        // being too near. Without the test, an outline that already ended at its start would get a
        // line of almost no length.
        if (!last.IsCoincident(start, kClosingPointTolerance))
            m_library.NDwgAddLine(last.x, last.y, start.x, start.y);
        m_library.NDwgClosedProfEnd();
    }
    m_library.NDwgProfsEnd();
    m_library.NDwgGeomEnd();
    return 1;
}

// Returns 1 to go on and passes a false from the progress bar back to the library as 0. Without a
// bar it returns 1 throughout.
int nestEngine::Progress(int kind, const char* text) {
    if (kind == 0 || kind == 3)
        return 1;
    if (kind == kNestProgressCopyPlaced) {
        ++m_placed;
        if (!m_progress || m_totalCopies <= 0)
            return 1;
        if (!m_titleShown) {
            // Set even when the title is empty, because the flag also tells the last branch that
            // placing has begun.
            m_titleShown = true;
            if (!m_title.isEmpty())
                m_progress->SetText(m_title, true);
        }
        return m_progress->SetPercent(int(double(m_placed) / double(m_totalCopies) * 100.0)) ? 1 : 0;
    }
    if (kind == kNestProgressPercent) {
        if (!m_progress)
            return 1;
        if (!m_titleShown) {
            m_titleShown = true;
            if (!m_title.isEmpty())
                m_progress->SetText(m_title, true);
        }
        return m_progress->SetPercent(text ? std::atoi(text) : 0) ? 1 : 0;
    }
    // Other kinds carry a running number as text, shown as a share of the part count: "2" of 8
    // parts gives 25 percent. They are ignored once placing has begun, so the bar does not jump
    // back.
    if (m_titleShown || !m_progress || m_totalCopies <= 0 || !text || !*text)
        return 1;
    const int number = std::atoi(text);
    if (number <= 0 || m_parts.empty())
        return 1;
    return m_progress->SetPercent(int(double(number) / double(m_parts.size()) * 100.0)) ? 1 : 0;
}

// One result may stand for several identical sheets, so each instance is stored repeatCount times,
// once per sheet. Types and instances are counted from 1 in the library's inquiries.
int nestEngine::CollectSheet(int repeatCount) {
    if (m_failed || m_parts.empty()) {
        m_failed = true;
        return 0;
    }
    ++m_sheetCounter;
    double ignored[5];
    m_library.NInqNestedParameters(&ignored[0], &ignored[1], &ignored[2], &ignored[3], &ignored[4]);
    char name[kNestNameBufferSize] = {};
    double sheetValues[6];
    int sheetInts[4] = {};
    int partTypes = 0;
    m_library.NInqNestedSheet(name, &sheetValues[0], &sheetValues[1], &sheetValues[2], &sheetValues[3],
                              &sheetValues[4], &sheetValues[5], &sheetInts[0], &partTypes, &sheetInts[1],
                              &sheetInts[2], &sheetInts[3]);
    for (int type = 1; type <= partTypes; ++type) {
        int instances = 0;
        std::memset(name, 0, sizeof name);
        m_library.NInqNestedPartType(type, name, &instances);
        // Guards the comparison in FindPart against a name that fills the whole buffer.
        name[kNestNameBufferSize - 1] = '\0';
        const nestPartData* part = FindPart(name);
        // A name that matches no part fails the whole run: copies already collected stay in
        // m_results, but Nest returns null.
        if (!part) {
            m_failed = true;
            return 0;
        }
        for (int instance = 1; instance <= instances; ++instance) {
            for (int copy = 0; copy < repeatCount; ++copy) {
                auto placed = std::make_unique<nestNestedPart>();
                placed->part = part;
                double unused[4];
                int unusedInt = 0;
                m_library.NInqNestedInstance(type, instance, &unused[0], &unused[1], &placed->x, &placed->y,
                                             &unused[2], &unused[3], &placed->angleDegrees, &placed->mirrored,
                                             &unusedInt);
                // With two sheets done and a repeat count of 3, the counter stands at 3 and the
                // copies go to sheets 3, 4 and 5.
                placed->sheet = m_sheetCounter + copy;
                // Has to follow the inquiry, which fills in the position, angle and mirroring it
                // uses.
                placed->ComputeTransform();
                m_results.push_back(std::move(placed));
            }
        }
    }
    // Moves the counter to the last sheet of the run, 5 in that example, so the next result starts
    // at 6.
    if (repeatCount > 1)
        m_sheetCounter += repeatCount - 1;
    return 1;
}

// ---- Callbacks ------------------------------------------------------------------------------------

int nestEngine::OnMessage(int, int kind, int, const char* text) {
    // Every message goes to the sink whatever its kind, but only a fatal one makes the nest fail.
    if (!g_engine)
        return 0;
    utDiagnostic message;
    message.messageId = kNestMessageId;
    message.text = QString::fromLocal8Bit(text ? text : "");
    message.style = kNestMessageStyle;
    g_engine->m_sink.Report(message);
    if (kind == kNestMessageFatal)
        g_engine->m_failed = true;
    return 1;
}

int nestEngine::OnProgress(int kind, const char* text) {
    return g_engine ? g_engine->Progress(kind, text) : 0;
}

// A part that cannot be found or has no group fails the engine, since the nest cannot be right
// without its outline.
int nestEngine::OnPartGeometry(const char* identifier, int) {
    if (!g_engine)
        return 0;
    nestEngine& engine = *g_engine;
    const nestPartData* part = engine.FindPart(identifier);
    if (engine.m_failed || !part || !part->Group()) {
        engine.m_failed = true;
        return 0;
    }
    return engine.SendOutline(*part->Group(),
                              kPartStepFactor *
                                  engine.m_job.ByUnits(kZdContourMinToleranceMM, kZdContourMinToleranceInch));
}

// Returning 0 here does not fail the engine, unlike for a part: a rectangular sheet has no
// boundary to send, and its size went with NAddSheetInfo.
int nestEngine::OnSheetGeometry(const char* identifier, int) {
    if (!g_engine)
        return 0;
    nestEngine& engine = *g_engine;
    const nestSheetData* sheet = engine.FindSheet(identifier);
    if (!sheet || !sheet->boundary)
        return 0;
    return engine.SendOutline(*sheet->boundary,
                              kPartStepFactor *
                                  engine.m_job.ByUnits(kZdContourMinToleranceMM, kZdContourMinToleranceInch));
}

int nestEngine::OnSheetResult(int repeatCount) {
    return g_engine ? g_engine->CollectSheet(repeatCount) : 0;
}

// Nothing is left to collect at the end of the order, as OnSheetResult has stored the copies sheet
// by sheet.
int nestEngine::OnOrderResult() {
    return 0;
}
