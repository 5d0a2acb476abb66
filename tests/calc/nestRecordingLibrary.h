/*
 * Stands in for the real nesting library behind its interface, so a test can script the outcome
 * and read back what the caller did. The caller registers callbacks and adds parts, then
 * NNestOrder drives those callbacks synchronously. While a sheet callback runs, m_current names
 * the layout being reported, and the NInq methods answer from it. The drawing calls made inside a
 * part callback land in the newest entry of outlines. Most methods pass through Record, which both
 * logs the call and decides its answer. A separate sink keeps diagnostics for later comparison.
 */
#pragma once
// A nesting library for tests: records every call with its arguments, and during NNestOrder asks
// each part's outline, reports one placed copy per part copy and then the scripted sheet layouts.
#include "calc/nestLibrary.h"
#include "util/utDiagnostics.h"

#include <QString>
#include <QStringList>

#include <cstring>
#include <string>
#include <vector>

namespace nesttest {

// Keeps what was reported (the calc tests have a sink of their own under another name's rules).
class MessageSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& diagnostic) override { reports.push_back(diagnostic); }
    QStringList Texts() const {
        QStringList texts;
        for (const utDiagnostic& report : reports)
            texts << report.text;
        return texts;
    }
    QStringList Ids() const {
        QStringList ids;
        for (const utDiagnostic& report : reports)
            ids << QString::fromLatin1(report.messageId);
        return ids;
    }
    std::vector<utDiagnostic> reports;
};

// One placed copy, handed back unchanged by NInqNestedInstance.
struct Placement {
    int partIndex = 0; // into the parts added, in order
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    int mirrored = 0;
};

struct Layout {
    // Only passed on to the sheet callback; the placements are not duplicated for it. With 3 here,
    // the layout is still reported in one callback.
    int repeatCount = 1;
    std::vector<Placement> placements; // grouped by part in the order given
};

class RecordingLibrary : public nestLibrary {
public:
    QStringList calls;
    std::vector<std::string> partIds;
    std::vector<int> partCopies;
    std::vector<Layout> layouts;
    // Lines sent per outline asked for.
    std::vector<std::vector<std::array<double, 4>>> outlines;
    // Counts from 0 over calls, so 0 fails the first recorded call. The default -1 matches no
    // index. Calls that bypass Record, such as NDwgAddLine and the NInq methods, take no index and
    // cannot be failed this way.
    int failAt = -1; // the index of the recorded call that answers 0
    bool sendMessage = false;

    int NOpenNestLib(const char* folder, int mode, nestMessageCallback message) override {
        m_message = message;
        // A null or empty folder answers 0, yet the call is still logged and the message callback
        // is already stored.
        return Record(QStringLiteral("NOpenNestLib %1").arg(mode), folder && *folder);
    }
    int NStartSettingCallBacks() override { return Record("NStartSettingCallBacks"); }
    int NSetProgressFunctionCB(nestProgressCallback cb) override {
        m_progress = cb;
        return Record("NSetProgressFunctionCB");
    }
    int NSetNewPartGeomHandleCB(nestGeometryCallback cb) override {
        m_part = cb;
        return Record("NSetNewPartGeomHandleCB");
    }
    int NSetNewSheetGeomHandleCB(nestGeometryCallback cb) override {
        m_sheetGeometry = cb;
        return Record("NSetNewSheetGeomHandleCB");
    }
    int NSetNestedSheetResultCB(nestSheetResultCallback cb) override {
        m_sheet = cb;
        return Record("NSetNestedSheetResultCB");
    }
    // The callback is dropped, so NNestOrder reports no order result; only the registration shows
    // in calls.
    int NSetNestedOrderResultCB(nestOrderResultCallback) override {
        return Record("NSetNestedOrderResultCB");
    }
    int NEndSettingCallBacks() override { return Record("NEndSettingCallBacks"); }
    int NStartNewPartList() override { return Record("NStartNewPartList"); }
    // The id and the minimum are stored even when failAt makes this call answer 0. The id is left
    // out of the logged text, so tests read it from partIds, whose indices match partCopies.
    int NAddPartInfo(const char* id, int minimum, int maximum, int flag, double w, double h, double step,
                     int code, int one, int two, int zero, int mirror) override {
        partIds.push_back(id);
        partCopies.push_back(minimum);
        return Record(QStringLiteral("NAddPartInfo %1 %2 %3 %4 %5 %6 %7 %8 %9")
                          .arg(minimum)
                          .arg(maximum)
                          .arg(flag)
                          .arg(w)
                          .arg(h)
                          .arg(step)
                          .arg(QChar(code))
                          .arg(QStringLiteral("%1 %2 %3").arg(one).arg(two).arg(zero))
                          .arg(mirror));
    }
    int NEndNewPartList() override { return Record("NEndNewPartList"); }
    int NStartSetParams() override { return Record("NStartSetParams"); }
    // QString::arg writes a double with up to six significant digits and no trailing zeros: 0.01
    // is logged as 0.01, and 400.0 as 400. Expected strings must use that form.
    int NSetResolution(double r) override { return Record(QStringLiteral("NSetResolution %1").arg(r)); }
    int NSetPartDistType(int k) override { return Record(QStringLiteral("NSetPartDistType %1").arg(k)); }
    int NSetCutterDiameter(double d) override {
        return Record(QStringLiteral("NSetCutterDiameter %1").arg(d));
    }
    int NSetClearance(double c) override { return Record(QStringLiteral("NSetClearance %1").arg(c)); }
    int NSetFitPartInPart(int a, int b) override {
        return Record(QStringLiteral("NSetFitPartInPart %1 %2").arg(a).arg(b));
    }
    int NEndSetParam() override { return Record("NEndSetParam"); }
    int NStartNestOrder() override { return Record("NStartNestOrder"); }
    // Unnamed parameters do not appear in the logged text, so a test cannot see their values
    // there. Direction and code are logged as characters, the size as one word such as 400x300.
    int NAddSheetInfo(const char* id, int fixed, int one, int rect, double w, double h, int, double, double,
                      double, double, int corner, int direction, int code, int, double gap, int,
                      int) override {
        return Record(QStringLiteral("NAddSheetInfo %1 %2 %3 %4 %5 %6 %7 %8 %9")
                          .arg(QString::fromLatin1(id))
                          .arg(fixed)
                          .arg(one)
                          .arg(rect)
                          .arg(QStringLiteral("%1x%2").arg(w).arg(h))
                          .arg(corner)
                          .arg(QChar(direction))
                          .arg(QChar(code))
                          .arg(gap));
    }
    // The callbacks used here must be registered first, as they are called without a null check. A
    // scripted failure returns before any of them runs, and a part, progress or sheet callback
    // that answers 0 ends the order at once, skipping the remaining stages.
    int NNestOrder() override {
        const int answer = Record("NNestOrder");
        if (!answer)
            return 0;
        if (sendMessage)
            m_message(0, 3, 0, "Out of sheets");
        for (const std::string& id : partIds) {
            // The entry must exist before the callback runs, because NDwgAddLine appends to the
            // last one. A part that sends no lines therefore still has an empty entry, which keeps
            // outlines in step with partIds during a first order.
            outlines.emplace_back();
            if (!m_part(id.c_str(), 0))
                return 0;
        }
        for (size_t i = 0; i < partCopies.size(); ++i) {
            for (int c = 0; c < partCopies[i]; ++c) {
                if (!m_progress(kNestProgressCopyPlaced, ""))
                    return 0;
            }
        }
        for (size_t i = 0; i < layouts.size(); ++i) {
            // Points into layouts, so that vector must not be resized while a sheet is being
            // queried. It has to be set before the callback, which may ask about the sheet
            // straight away.
            m_current = &layouts[i];
            if (!m_sheet(layouts[i].repeatCount))
                return 0;
        }
        return 1;
    }
    int NInqNestedParameters(double*, double*, double*, double*, double*) override { return 1; }
    // Must run before the part type and instance queries, which index the list built here.
    int NInqNestedSheet(char*, double*, double*, double*, double*, double*, double*, int*, int* types, int*,
                        int*, int*) override {
        m_types.clear();
        for (const Placement& p : m_current->placements) {
            // Starts a new type only when the part changes: parts 0, 0, 2 give types {0, 2}, so
            // the count is 2. An ungrouped 0, 1, 0 would list part 0 twice, each time with both
            // its copies.
            if (m_types.empty() || m_types.back() != p.partIndex)
                m_types.push_back(p.partIndex);
        }
        *types = int(m_types.size());
        return 1;
    }
    int NInqNestedPartType(int type, char* name, int* instances) override {
        // Types count from 1, while m_types starts at 0.
        const int part = m_types[size_t(type - 1)];
        std::strncpy(name, partIds[size_t(part)].c_str(), kNestNameBufferSize - 1);
        *instances = 0;
        for (const Placement& p : m_current->placements)
            *instances += p.partIndex == part ? 1 : 0;
        return 1;
    }
    int NInqNestedInstance(int type, int instance, double*, double*, double* x, double* y, double*, double*,
                           double* angle, int* mirrored, int*) override {
        const int part = m_types[size_t(type - 1)];
        int seen = 0;
        for (const Placement& p : m_current->placements) {
            // Instances also count from 1, within the one part: for parts 0, 0, 2, type 1 and
            // instance 2 select the second placement. The short circuit keeps other parts from
            // advancing seen. An instance beyond the last leaves the outputs untouched.
            if (p.partIndex == part && ++seen == instance) {
                *x = p.x;
                *y = p.y;
                *angle = p.angle;
                *mirrored = p.mirrored;
            }
        }
        return 1;
    }
    int NDwgGeomStart() override { return Record("NDwgGeomStart"); }
    int NDwgProfsStart(int z) override { return Record(QStringLiteral("NDwgProfsStart %1").arg(z)); }
    int NDwgClosedProfStart(int m) override {
        return Record(QStringLiteral("NDwgClosedProfStart %1").arg(m));
    }
    int NDwgAddLine(double x1, double y1, double x2, double y2) override {
        // Lines sent before any outline was asked for are ignored. Being unlogged, lines do not
        // shift the indices failAt refers to.
        if (!outlines.empty())
            outlines.back().push_back({x1, y1, x2, y2});
        return 1;
    }
    int NDwgClosedProfEnd() override { return Record("NDwgClosedProfEnd"); }
    int NDwgProfsEnd() override { return Record("NDwgProfsEnd"); }
    int NDwgGeomEnd() override { return Record("NDwgGeomEnd"); }
    int NCloseNestLib() override { return Record("NCloseNestLib"); }

private:
    int Record(const QString& call, bool ok = true) {
        calls << call;
        // The call is appended first, so size minus one is its own index.
        return ok && failAt != calls.size() - 1 ? 1 : 0;
    }
    int Record(const char* call) { return Record(QString::fromLatin1(call)); }

    nestMessageCallback m_message = nullptr;
    nestProgressCallback m_progress = nullptr;
    nestGeometryCallback m_part = nullptr;
    nestGeometryCallback m_sheetGeometry = nullptr;
    nestSheetResultCallback m_sheet = nullptr;
    const Layout* m_current = nullptr;
    std::vector<int> m_types;
};

} // namespace nesttest
