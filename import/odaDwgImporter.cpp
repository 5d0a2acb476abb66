/*
 * Turns a DXF, or a DWG first converted to a temporary DXF, into a new layer manager. The path and
 * memory reads clear the former results, then hand their source to ImportDxf, which reads the
 * drawing, settles the units, makes the layers and has the vectoriser draw into them through the
 * sink. Failures go through Fail, which drops the layer manager but keeps the audit rows. The
 * four-argument Import wraps the plain one, and may repeat it once in recover mode.
 */
#include "import/odaDwgImporter.h"

#include "cad/gxCadLayer.h"
#include "import/OdGiConveyorGeometryDumper.h"
#include "import/ioAciColours.h"
#include "import/ioDrawingFiles.h"
#include "import/ioDwgConverter.h"
#include "import/ioDxfReader.h"
#include "import/ioDxfVectoriser.h"
#include "import/odaAuditInfo.h"
#include "util/utAppServices.h"
#include "util/utDiagnostics.h"
#include "util/utHeapPages.h"
#include "util/utMessageBox.h"
#include "util/utPrivateWorkFolder.h"

#include <QBuffer>
#include <QFile>

#include <exception>
#include <new>

namespace {
// $INSUNITS codes.
constexpr int kInsUnitsInches = 1;
constexpr int kInsUnitsMillimetres = 4;
constexpr double kMMPerInch = 25.4;

// Millimetres per unit of a $INSUNITS code; 0 for unitless and non-length codes.
double InsUnitInMM(int code) {
    switch (code) {
    case 1:
        return kMMPerInch; // inches
    case 2:
        return 12.0 * kMMPerInch; // feet
    case 4:
        return 1.0; // millimetres
    case 5:
        return 10.0; // centimetres
    case 6:
        return 1000.0; // metres
    case 9:
        return kMMPerInch / 1000.0; // mils
    case 10:
        return 36.0 * kMMPerInch; // yards
    case 14:
        return 100.0; // decimetres
    default:
        return 0.0;
    }
}

// Exact comparison of doubles works because the values come from the same constant expressions as
// here. A unit without a name of its own is given by size: decimetres read "units of 100 mm".
QString UnitName(double unitInMM) {
    if (unitInMM == kMMPerInch)
        return QStringLiteral("inches");
    if (unitInMM == 1.0)
        return QStringLiteral("millimetres");
    if (unitInMM == 10.0)
        return QStringLiteral("centimetres");
    if (unitInMM == 1000.0)
        return QStringLiteral("metres");
    if (unitInMM == 12.0 * kMMPerInch)
        return QStringLiteral("feet");
    return QStringLiteral("units of %1 mm").arg(unitInMM);
}
// Share of the progress bar taken by reading (the rest is drawing).
constexpr int kReadShare = 60;
} // namespace

// Only the retry question has a built-in text; for another id that the string table lacks, the
// result is empty.
QString odaRetryQuestionText(unsigned stringId) {
    const QString text = LoadAppString(stringId);
    if (!text.isEmpty() || stringId != kOdaRetryQuestionId)
        return text;
    return QStringLiteral(
        "<h2><font color='maroon'>No data was imported from the DXF / DWG file ...</font></h2><br><hr>"
        "<br>\r\n\r\nDo you want to check the file for errors and try again to read the data?\r\n\r\n");
}

bool odaDwgImporter::Import(const QString& path, const odaImportOptions& options, unsigned retryMessageId,
                            const odaAuditPresenter& showAudit) {
    const bool recover = options.recover;
    const bool ok = Import(path, options);
    if (!ok && !recover) {
        // Other failures, such as a cancel or a file that is no drawing, return without a
        // question.
        const bool worthRetrying = m_status == odaImportStatus::Damaged ||
                                   m_status == odaImportStatus::ConversionFailed ||
                                   m_status == odaImportStatus::TooLarge;
        if (retryMessageId != 0 && worthRetrying && options.diagnostics &&
            options.diagnostics->Ask(
                {kOdaRetryQuestionName, {}, odaRetryQuestionText(retryMessageId), MB_YESNO | MB_USERICON}) ==
                IDYES) {
            // The copy has recover set, so the inner call cannot ask again and the recursion ends
            // after one retry. That call also shows its own audit rows, which is why the outer one
            // returns at once and they appear only once.
            odaImportOptions again = options;
            again.recover = true;
            return Import(path, again, retryMessageId, showAudit);
        }
        return false;
    }
    if (recover && showAudit && !m_reports.empty())
        showAudit(m_reports);
    return ok;
}

odaDwgImporter::odaDwgImporter() : m_target(std::make_unique<gxCadLayerManager>()) {}
odaDwgImporter::~odaDwgImporter() = default;

// Returns false so that a caller can fail in one expression. m_reports is left alone: the rows
// gathered before the failure are still shown after a recover read.
bool odaDwgImporter::Fail(odaImportStatus status, const QString& text) {
    m_status = status;
    m_error = text;
    m_target.reset();
    return false;
}

// $MEASUREMENT counts only when $INSUNITS is 0. Units other than inches and millimetres give
// Unknown here even when their size is known: feet (code 2) are Unknown, yet DrawingUnitInMM()
// returns 304.8.
odaDrawingUnits odaDwgImporter::DrawingUnits() const {
    if (m_header.insUnits == kInsUnitsInches)
        return odaDrawingUnits::Inches;
    if (m_header.insUnits == kInsUnitsMillimetres)
        return odaDrawingUnits::Millimetres;
    if (m_header.insUnits == 0 && m_header.measurement == 0)
        return odaDrawingUnits::Inches;
    if (m_header.insUnits == 0 && m_header.measurement == 1)
        return odaDrawingUnits::Millimetres;
    return odaDrawingUnits::Unknown;
}

double odaDwgImporter::DrawingUnitInMM() const {
    if (const double mm = InsUnitInMM(m_header.insUnits); mm > 0.0)
        return mm;
    // A code that is set but has no length in the table gives 0 without falling back to
    // $MEASUREMENT.
    if (m_header.insUnits != 0)
        return 0.0;
    if (m_header.measurement == 0)
        return kMMPerInch;
    if (m_header.measurement == 1)
        return 1.0;
    return 0.0;
}

geBox2 odaDwgImporter::Extents() const {
    geBox2 box;
    if (m_target)
        m_target->GetBounds(box, false);
    return box;
}

bool odaDwgImporter::Import(const QString& path, const odaImportOptions& options) {
    // Results of an earlier import are cleared before the first possible failure, so one importer
    // can be used repeatedly without old rows, header or notes showing through.
    m_target = std::make_unique<gxCadLayerManager>();
    m_status = odaImportStatus::Ok;
    m_error.clear();
    m_reports.clear();
    m_header = ioDxfHeader();
    m_skipped = 0;
    m_unitScale = 1.0;
    m_unitsNote.clear();
    if (path.isEmpty())
        return Fail(odaImportStatus::NoPath, QStringLiteral("No file was given."));
    const ioDrawingFileKind kind = ioDrawingFileKindOf(path);
    QFile file(path);
    if (kind == ioDrawingFileKind::Dwg) {
        // The folder object must live until ImportDxf has read the converted file. The QFile on
        // that file is declared later in the block, so it is closed before this destructor runs.
        utPrivateWorkFolder temp;
        if (!temp.IsValid())
            return Fail(odaImportStatus::CannotOpen,
                        QStringLiteral("No temporary folder for the DWG conversion."));
        const QString dxfPath = temp.FilePath(QStringLiteral("converted.dxf"));
        ioDwgConverter converter(options.converterDir);
        odaAuditReportCollector collector;
        odaAuditInfo audit(options.recover ? &collector : nullptr);
        if (!QFile::exists(path))
            return Fail(odaImportStatus::CannotOpen,
                        QStringLiteral("The file %1 cannot be opened.").arg(path));
        // The conversion is the reading's start: Cancel is asked as progress 0 while it runs.
        const std::function<bool()> cancelled =
            options.progress ? std::function<bool()>([&options] { return !options.progress(0); })
                             : std::function<bool()>();
        const ioDwgConversion result = converter.Convert(path, dxfPath, &audit, cancelled);
        // Taken before the result is judged, so a failed conversion keeps its rows too.
        m_reports = collector.TakeReports();
        if (result == ioDwgConversion::Cancelled)
            return Fail(odaImportStatus::Cancelled, converter.ErrorText());
        if (result == ioDwgConversion::ConverterMissing)
            return Fail(odaImportStatus::ConverterMissing, converter.ErrorText());
        if (result != ioDwgConversion::Converted)
            return Fail(odaImportStatus::ConversionFailed, converter.ErrorText());
        QFile dxf(dxfPath);
        if (!dxf.open(QIODevice::ReadOnly))
            return Fail(odaImportStatus::ConversionFailed,
                        QStringLiteral("The converted DWG cannot be read."));
        // The converter's rows are set aside while ImportDxf adds its own to the emptied
        // m_reports, then the two are joined with the conversion first: 2 converter rows and 3
        // reader rows give 5 in that order.
        odaAuditReportList dwgRows = std::move(m_reports);
        const bool ok = ImportDxf(dxf, options, true);
        dwgRows.insert(dwgRows.end(), m_reports.begin(), m_reports.end());
        m_reports = std::move(dwgRows);
        return ok;
    }
    if (!file.open(QIODevice::ReadOnly))
        return Fail(odaImportStatus::CannotOpen, QStringLiteral("The file %1 cannot be opened.").arg(path));
    return ImportDxf(file, options);
}

bool odaDwgImporter::ImportDxfData(const QByteArray& bytes, const odaImportOptions& options,
                                   odaDxfOrigin origin) {
    m_target = std::make_unique<gxCadLayerManager>();
    m_status = odaImportStatus::Ok;
    m_error.clear();
    m_reports.clear();
    m_header = ioDxfHeader();
    m_skipped = 0;
    m_unitScale = 1.0;
    m_unitsNote.clear();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ImportDxf(buffer, options, origin == odaDxfOrigin::DwgConversion);
}

bool odaDwgImporter::ImportDxf(QIODevice& source, const odaImportOptions& options, bool fromDwg) {
    // Collector and finish stand outside the try block so that the catch handlers can use them as
    // well. Each exit has to pass through finish, or the rows of this read never reach m_reports.
    odaAuditReportCollector collector;
    odaAuditInfo audit(options.recover ? &collector : nullptr);
    auto finish = [&](bool ok) {
        odaAuditReportList rows = collector.TakeReports();
        m_reports.insert(m_reports.end(), rows.begin(), rows.end());
        return ok;
    };
    try {
        ioDxfDrawing drawing;
        // Reading fills the first 60 percent of the bar: the reader's 50 is told as 50 * 60 / 100
        // = 30.
        std::function<bool(int)> readProgress;
        if (options.progress)
            readProgress = [&](int p) { return options.progress(p * kReadShare / 100); };
        ioDxfReader reader(&audit, options.recover, readProgress);
        if (!reader.Read(source, drawing)) {
            const odaImportStatus status = reader.Cancelled()     ? odaImportStatus::Cancelled
                                           : reader.NotADrawing() ? odaImportStatus::NotADrawing
                                                                  : odaImportStatus::Damaged;
            return finish(Fail(status, reader.ErrorText()));
        }
        // The reader's buffers are freed: their pages go back before the document grows.
        utReturnFreeHeapPages();
        // The header must be stored before the units are worked out, since DrawingUnits() and
        // DrawingUnitInMM() read m_header.
        m_header = drawing.header;
        m_skipped = reader.SkippedEntities();
        // Without job units, only a drawing in inches runs in inches; one in feet or of unknown
        // units runs in millimetres.
        m_inMM = options.jobInMM.value_or(DrawingUnits() != odaDrawingUnits::Inches);
        m_unitScale = 1.0;
        m_unitsNote.clear();
        if (options.convertToJobUnits && options.jobInMM) {
            const double jobUnitInMM = m_inMM ? 1.0 : kMMPerInch;
            double drawingUnitInMM = DrawingUnitInMM();
            const bool declared = drawingUnitInMM > 0.0;
            if (!declared) {
                const std::optional<odaDrawingUnits> answer =
                    options.undeclaredUnits ? options.undeclaredUnits() : std::nullopt;
                // No answer, or Unknown, falls back to the job's unit, which makes the scale
                // exactly 1.
                drawingUnitInMM = answer == odaDrawingUnits::Inches        ? kMMPerInch
                                  : answer == odaDrawingUnits::Millimetres ? 1.0
                                                                           : jobUnitInMM;
            }
            // An inch drawing in a millimetre job gets 25.4 / 1 = 25.4; a metre drawing in an inch
            // job gets 1000 / 25.4, about 39.37.
            m_unitScale = drawingUnitInMM / jobUnitInMM;
            if (!declared)
                m_unitsNote = QStringLiteral("The drawing does not say its units: it was read in %1.")
                                  .arg(UnitName(drawingUnitInMM));
            else if (m_unitScale != 1.0)
                m_unitsNote = QStringLiteral("The drawing is in %1: it was scaled by %2 into the job's %3.")
                                  .arg(UnitName(drawingUnitInMM))
                                  .arg(m_unitScale, 0, 'g', 8)
                                  .arg(UnitName(jobUnitInMM));
        }

        // The layer table: one layer per record; a white layer draws black on our white sheet.
        for (const ioDxfLayer& record : drawing.layers) {
            const QString name = QString::fromUtf8(record.name.data(), qsizetype(record.name.size()));
            // Unnamed records are passed over, and of records with the same name the first one
            // sets the colour.
            if (name.isEmpty() || m_target->FindLayerByName(name))
                continue;
            auto layer = std::make_unique<gxCadLayer>(name);
            const uint32_t rgb = ioAciToRgb(record.colourIndex);
            const uint8_t r = uint8_t(rgb >> 16), g = uint8_t(rgb >> 8), b = uint8_t(rgb);
            // Only 255 in all three channels counts as white; a very light grey such as 254, 254,
            // 254 keeps its colour.
            layer->SetColour(r > 254 && g > 254 && b > 254 ? kGxBlack : gxRGB(r, g, b));
            m_target->AddLayer(std::move(layer), -1);
        }
        // In a normal read the audit has no target, so this message enters no list;
        // SkippedEntities() gives the number either way.
        if (m_skipped > 0)
            audit.ReportInfo(
                QStringLiteral("%1 entities of kinds not imported (text, hatches, images, ...) were skipped.")
                    .arg(m_skipped));

        ioVectoriseOptions vectorise;
        vectorise.jobInMM = m_inMM;
        vectorise.unitScale = m_unitScale;
        // Skipping of switched-off layers is requested for a DXF file, but not for text that came
        // from a DWG conversion.
        vectorise.skipOffLayers = !fromDwg;
        vectorise.limits = options.limits;
        if (options.progress)
            vectorise.progress = [&](int p) {
                // Drawing takes the remaining 40 percent: the vectoriser's 50 is told as 60 + 50 *
                // 40 / 100 = 80.
                return options.progress(kReadShare + p * (100 - kReadShare) / 100);
            };
        // Result and error text are kept outside the block below, which ends the sink and the
        // vectoriser early. The sink holds a plain pointer to the layer manager, so it must be
        // gone before a layer is removed or Fail destroys the manager.
        bool drawn = false;
        QString drawError;
        {
            OdGiConveyorGeometryDumper sink(m_target.get(), m_inMM, &audit);
            ioDxfVectoriser vectoriser(drawing, sink, &audit, vectorise);
            drawn = vectoriser.Run();
            drawError = vectoriser.ErrorText();
        }
        // Entities name their layer ("0" when they name none), so the sink's fallback layer of
        // an empty layer table is left over empty: it would only clutter the document.
        if (gxCadLayer* fallback = m_target->FindLayerByName(QString::fromLatin1(kOdDefaultLayerName));
            fallback && fallback->IsEmpty() && drawing.layers.empty())
            m_target->RemoveLayer(fallback);
        if (!drawn) {
            // A cancel is told apart only by this exact text, so it must stay the same as the
            // vectoriser's wording. Every other drawing failure is reported as TooLarge.
            const bool cancelled = drawError == QStringLiteral("The import was cancelled.");
            return finish(
                Fail(cancelled ? odaImportStatus::Cancelled : odaImportStatus::TooLarge, drawError));
        }
        // The answer is ignored here: the drawing is complete, so it is too late to cancel.
        if (options.progress)
            options.progress(100);
        return finish(true);
    } catch (const std::bad_alloc&) {
        // This handler must come before the general one, because std::bad_alloc is itself a
        // std::exception and would otherwise be reported as damage. In both handlers Fail discards
        // the partly filled layer manager.
        return finish(
            Fail(odaImportStatus::TooLarge, QStringLiteral("Not enough memory to import the drawing.")));
    } catch (const std::exception& e) {
        return finish(Fail(
            odaImportStatus::Damaged,
            QStringLiteral("The drawing could not be imported: %1").arg(QString::fromLocal8Bit(e.what()))));
    }
}
