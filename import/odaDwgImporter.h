#pragma once
// One drawing import: reads a DXF (or a DWG through the converter) into a fresh layer manager of
// its own, one layer per layer of the drawing (made on first use too), each holding that
// layer's contours.  The importer never touches the document: the caller merges the result
// (ioMergeImportedLayers) and shows the audit rows of a recover read (odaAuditDialog).
//
// A normal read stops at the first damage; the caller may then ask whether to check the file
// and read again with recover on, which repairs what it can and lists every repair as an audit
// row.  Nothing here shows a message: the status and ErrorText() say what went wrong.
#include "cad/gxCadLayerManager.h"
#include "geometry/geBox2.h"
#include "import/ioDxfScanner.h"
#include "import/ioDxfVectoriser.h"
#include "import/odaAuditReport.h"

#include <QString>

class QIODevice;

#include <functional>
#include <memory>
#include <optional>

enum class odaImportStatus {
    Ok,
    NoPath,           // missing or empty path
    CannotOpen,       // unreadable file
    NotADrawing,      // no DXF drawing at all (nothing to recover)
    Damaged,          // damage met by a normal read
    ConverterMissing, // a DWG without Node.js or the converter package
    ConversionFailed, // the converter failed or timed out
    TooLarge,         // over the output budget
    Cancelled,
};

// Units the drawing declares ($INSUNITS, else $MEASUREMENT).
enum class odaDrawingUnits { Unknown, Millimetres, Inches };

class utDiagnosticSink;

struct odaImportOptions {
    bool recover = false;
    // The job's units (tolerances and sampling); unset takes the drawing's own (millimetres when
    // it declares none).
    std::optional<bool> jobInMM;
    // With the job's units given: scale the drawing from the units it declares into them.  A
    // drawing that declares none asks undeclaredUnits (unset, or no answer: taken as job units).
    bool convertToJobUnits = false;
    std::function<std::optional<odaDrawingUnits>()> undeclaredUnits;
    // Told progress 0..100 (reading, then drawing); false cancels.
    std::function<bool(int)> progress;
    // What drawing the file may cost.
    ioVectoriseLimits limits;
    // Folder of the DWG converter; empty: see ioDwgConverter.
    QString converterDir;
    // Where the question after a failed normal read is asked (null: it is not asked and the
    // read is not repeated).  Not owned.
    utDiagnosticSink* diagnostics = nullptr;
};

// Shows the rows of a recover read (the GUI passes odaAuditDialog::ShowIfAny).
using odaAuditPresenter = std::function<void(const odaAuditReportList&)>;

// String-table id of the question asked after a failed normal read, and its message id.
inline constexpr unsigned kOdaRetryQuestionId = 714;
inline constexpr const char* kOdaRetryQuestionName = "ImportRetryQuestion";
// Its text, when the string table lacks it.
QString odaRetryQuestionText(unsigned stringId);

enum class odaDxfOrigin { DxfFile, DwgConversion };

class odaDwgImporter {
public:
    odaDwgImporter();
    ~odaDwgImporter();
    odaDwgImporter(const odaDwgImporter&) = delete;
    odaDwgImporter& operator=(const odaDwgImporter&) = delete;

    // True when a drawing was read and vectorised; the layer manager then holds the result.
    // On failure the layer manager is null.
    bool Import(const QString& path, const odaImportOptions& options);

    gxCadLayerManager* GetLayerManager() const { return m_target.get(); }
    std::unique_ptr<gxCadLayerManager> TakeLayerManager() { return std::move(m_target); }
    odaImportStatus Status() const { return m_status; }
    const QString& ErrorText() const { return m_error; }
    // Rows of the last recover read (empty after a normal one).
    const odaAuditReportList& AuditReports() const { return m_reports; }
    const ioDxfHeader& Header() const { return m_header; }
    odaDrawingUnits DrawingUnits() const;
    // Millimetres per drawing unit by $INSUNITS (inches, feet, millimetres, centimetres, metres,
    // ...), else by $MEASUREMENT; 0 when the drawing declares no length unit.
    double DrawingUnitInMM() const;
    // Job units per drawing unit applied by the last import (1 when nothing was converted).
    double UnitScale() const { return m_unitScale; }
    // What the last import did about units, for the import's summary ("" when the drawing was in
    // the job's units).
    const QString& UnitsNote() const { return m_unitsNote; }
    // Whether the import ran in millimetres (the job's units or the drawing's).
    bool ImportedInMM() const { return m_inMM; }
    // Bounds of every imported object; empty when nothing was imported.
    geBox2 Extents() const;
    // Entities of kinds not drawn (text, hatches, images, ...).
    int SkippedEntities() const { return m_skipped; }

    // The import as the document runs it: options.recover chooses the first attempt's mode.  A
    // failed normal read asks the question of retryMessageId (0 never asks; a missing file, a
    // missing DWG converter or a cancel never ask) through options.diagnostics as a Yes/No
    // question and on Yes reads again in recover mode.  After a recover read, the presenter gets
    // the audit rows when there are any, whether the read succeeded or not.
    bool Import(const QString& path, const odaImportOptions& options, unsigned retryMessageId,
                const odaAuditPresenter& showAudit);

    // The same read of DXF text already in memory (tests and the fuzzers use it); `origin` says
    // whether it is a DXF file or what the DWG converter made of a DWG file.
    bool ImportDxfData(const QByteArray& bytes, const odaImportOptions& options,
                       odaDxfOrigin origin = odaDxfOrigin::DxfFile);

private:
    // Reads the DXF text of `source` a chunk at a time: the file is never held whole.
    bool ImportDxf(QIODevice& source, const odaImportOptions& options, bool fromDwg = false);
    bool Fail(odaImportStatus status, const QString& text);

    std::unique_ptr<gxCadLayerManager> m_target;
    odaImportStatus m_status = odaImportStatus::Ok;
    QString m_error;
    odaAuditReportList m_reports;
    ioDxfHeader m_header;
    bool m_inMM = true;
    int m_skipped = 0;
    double m_unitScale = 1.0;
    QString m_unitsNote;
};
