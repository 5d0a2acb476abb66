// Drawings from other programs: a DXF or DWG opened as a job, or imported into the open one.
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCadDocHost.h"
#include "app/document/job/AppJob.h"

#include "app/document/TolvaneModelImages.h"
#include "cad/gxBitmapImage.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadObject.h"
#include "cad/gxCadObjectList.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/umLayerUndoRedoState.h"
#include "cad/umUndoRedoManager.h"
#include "cad/umUndoRedoState.h"
#include "cad/umVectorUndoRedoState.h"
#include "geometry/geMatrix3.h"
#include "geometry/zdContourGroup.h"
#include "geometry/zdContourRejoiner.h"
#include "import/OdGiConveyorGeometryDumper.h"
#include "import/ioDrawingFiles.h"
#include "import/ioSiblingFiles.h"
#include "import/odaDwgImporter.h"
#include "machining/mcMaterialBlock.h"
#include "machining/mcToolpath.h"
#include "machining/mcToolpathManager.h"
#include "model/cmMeshModel.h"
#include "model/z3dTextureImage.h"
#include "util/utBackgroundWork.h"
#include "util/utDiagnostics.h"
#include "util/utFileDialogFolders.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"
#include "util/utUuid.h"
#include "util/zdProgress.h"

#include <QFileInfo>

#include <optional>

namespace {
constexpr unsigned kImportMessageStyle = 0x80;
// The progress stage (zdProgress::Stage) that looks for the imported vectors' touching ends.
constexpr const char* kLookingForTouchingVectorsStage = "Looking for touching vectors";

// Asks the units of a drawing that declares none, once per session where the host keeps the
// answer.  Asked through `sink`: the read runs off the GUI thread.
std::optional<odaDrawingUnits> AskUndeclaredUnits(std::optional<bool>* session, utDiagnosticSink& sink) {
    std::optional<bool> asked;
    std::optional<bool>& inMM = session ? *session : asked;
    if (!inMM) {
        const int answer =
            sink.Ask({"DrawingUnitsQuestion",
                      {},
                      QStringLiteral("The drawing does not say which units its numbers are in.\n\n"
                                     "Are they millimetres?  (Yes: millimetres, No: inches.  The answer is "
                                     "kept until the program closes.)"),
                      MB_YESNO | MB_ICONQUESTION});
        inMM = answer != IDNO;
    }
    return *inMM ? odaDrawingUnits::Millimetres : odaDrawingUnits::Inches;
}

// Open vectors of an imported drawing whose ends touch (LINEs and ARCs drawn end to end), joined
// layer by layer into as few contours as their ends allow.  Copying hundreds of thousands of
// vectors takes a while: Cancel is looked at between layers and every few thousand vectors, and
// a cancelled search finds nothing.
class TouchingVectorJoin {
public:
    static constexpr int kVectorsBetweenChecks = 4096;

    TouchingVectorJoin(gxCadLayerManager& imported, double tolerance) {
        int untilCheck = kVectorsBetweenChecks;
        for (const auto& layer : imported.Layers()) {
            if (Cancelled())
                return;
            LayerJoin join{layer.get(), {}, nullptr};
            zdContourRejoiner rejoiner;
            for (gxCadObject* object : layer->Objects()) {
                if (--untilCheck == 0) {
                    untilCheck = kVectorsBetweenChecks;
                    if (Cancelled())
                        return;
                }
                auto* vector = dynamic_cast<gxCadContour*>(object);
                const zdContour* contour = vector ? vector->GetContour() : nullptr;
                if (!contour || !contour->IsOpen() || contour->IsSinglePoint())
                    continue;
                std::unique_ptr<zdContour> copy = contour->Clone();
                if (copy && rejoiner.AddContour(std::move(copy)))
                    join.pieces.push_back(vector);
            }
            if (join.pieces.size() < 2 || Cancelled() || !rejoiner.Rejoin(tolerance, true, nullptr, true))
                continue;
            join.joined = rejoiner.DetachResult();
            if (join.joined && join.joined->Count() < int(join.pieces.size())) {
                m_pieces += int(join.pieces.size());
                m_joins.push_back(std::move(join));
            }
        }
    }
    // The open vectors that would be joined.
    int Pieces() const { return m_pieces; }
    // Replaces the pieces on their layers by the joined contours.
    void Apply() {
        for (LayerJoin& join : m_joins) {
            for (gxCadContour* piece : join.pieces)
                delete join.layer->RemoveObject(piece);
            while (!join.joined->IsEmpty()) {
                // Packed as the import's own vectors are.
                std::unique_ptr<zdContour> contour(join.joined->RemoveHead());
                contour->Compact();
                join.layer->AddObject(new gxCadContour(std::move(contour)), false);
            }
        }
        m_joins.clear();
    }

private:
    struct LayerJoin {
        gxCadLayer* layer;
        std::vector<gxCadContour*> pieces;
        std::unique_ptr<zdContourGroup> joined;
    };
    // Cancel pressed: nothing is to be joined.
    bool Cancelled() {
        if (!zdProgress::CancelPressed())
            return false;
        m_joins.clear();
        m_pieces = 0;
        return true;
    }

    std::vector<LayerJoin> m_joins;
    int m_pieces = 0;
};

// Offers to join the imported drawing's touching open vectors (within the import's tolerance):
// one question, and the join becomes part of the import's own undo step.
void OfferToJoinTouchingVectors(gxCadLayerManager& imported, bool jobInMM, utDiagnosticSink& sink) {
    const zdProgress::Stage looking(kLookingForTouchingVectorsStage, 100, 100);
    if (looking.Cancelled())
        return;
    TouchingVectorJoin join(imported, jobInMM ? kOdContourToleranceMM : kOdContourToleranceInch);
    if (join.Pieces() == 0)
        return;
    const int answer = sink.Ask({"JoinTouchingVectorsQuestion",
                                 {QString::number(join.Pieces())},
                                 QStringLiteral("%1 open vectors of the drawing touch at their ends.\n\n"
                                                "Join them into as few vectors as their ends allow?")
                                     .arg(join.Pieces()),
                                 MB_YESNO | MB_ICONQUESTION});
    if (answer == IDYES)
        join.Apply();
}

enum class DrawingUse { OpenAsJob, ImportIntoJob };

// Reads the drawing off the GUI thread: the window answers meanwhile, and Cancel drops what was
// read, so the job stays as it was.  The read's questions (retry, units, joining touching
// vectors) and notes go through the default sink and the audit rows through the GUI thread, in
// the order the read meets them.  A failure is shown with the importer's reason; null after a
// failure or a cancel.  An import into a job converts the drawing's units into the job's.
std::unique_ptr<odaDwgImporter> ReadDrawing(const QString& path, bool recover, bool jobInMM, DrawingUse use,
                                            const std::function<void(const odaAuditReportList&)>& showAudit,
                                            std::optional<bool>* sessionUnitsInMM = nullptr) {
    utDiagnosticSink& sink = utDefaultDiagnosticSink();
    auto importer = std::make_unique<odaDwgImporter>();
    odaImportOptions options;
    options.recover = recover;
    options.jobInMM = jobInMM;
    if (use == DrawingUse::ImportIntoJob) {
        options.convertToJobUnits = true;
        options.undeclaredUnits = [sessionUnitsInMM, &sink] {
            return AskUndeclaredUnits(sessionUnitsInMM, sink);
        };
    }
    options.diagnostics = &sink;
    // The bar shows how far the read is; Cancel is answered at its next report.
    options.progress = [](int percent) { return zdProgress::ReportPercent(percent); };
    odaAuditPresenter auditOnGuiThread;
    if (showAudit)
        auditOnGuiThread = [&showAudit](const odaAuditReportList& rows) {
            utBackgroundWork::OnGuiThread([&] { showAudit(rows); });
        };
    bool read = false;
    const utBackgroundOutcome outcome = utBackgroundWork::Run(QStringLiteral("Reading drawing ..."), [&] {
        read = importer->Import(path, options, kOdaRetryQuestionId, auditOnGuiThread);
        if (!read || utBackgroundWork::CancelRequested())
            return;
        if (use == DrawingUse::ImportIntoJob && !importer->UnitsNote().isEmpty())
            sink.Report({"DrawingUnitsNote",
                         {importer->UnitsNote()},
                         utHtmlEscape(importer->UnitsNote()),
                         MB_OK | MB_ICONINFORMATION});
        if (gxCadLayerManager* layers = importer->GetLayerManager())
            OfferToJoinTouchingVectors(*layers, jobInMM, sink);
    });
    if (outcome == utBackgroundOutcome::Cancelled)
        return nullptr;
    if (read)
        return importer;
    if (importer->Status() != odaImportStatus::Cancelled)
        utMessageBox(QStringLiteral("Failed to import data\n\n") + importer->ErrorText(),
                     kImportMessageStyle);
    return nullptr;
}

// What of a merged import the undo step holds so far: the new layers are recorded first (each
// as made empty), then every object, so that undo takes the objects out before it removes the
// emptied layers.
struct ImportRecording {
    size_t layers = 0;
    bool objects = false;
};

// After a failure while recording, takes back out of the document what the undo step does not
// hold: every imported object, then the new layers not yet recorded.  The recorded layers are
// empty again, so the one undo step restores the document.
void TakeBackUnrecorded(const ioMergeResult& merged, const ImportRecording& recorded,
                        gxCadLayerManager& layers) {
    if (!recorded.objects) {
        for (gxCadObject* object : merged.objects) {
            if (gxCadLayer* layer = layers.GetLayerWithId(object->GetLayerId()))
                std::unique_ptr<gxCadObject>(layer->RemoveObject(object));
        }
    }
    for (size_t i = recorded.layers; i < merged.newLayers.size(); ++i)
        layers.RemoveLayer(merged.newLayers[i]);
}
} // namespace

bool TolvaneCadDoc::OpenDrawingFile(const QString& path, bool recover,
                                    const std::function<void(const odaAuditReportList&)>& showAudit) {
    const std::unique_ptr<odaDwgImporter> importer = ReadDrawingToOpen(path, recover, IsJobInMM(), showAudit);
    if (!importer)
        return false;
    OpenReadDrawing(path, *importer);
    return true;
}

std::unique_ptr<odaDwgImporter>
TolvaneCadDoc::ReadDrawingToOpen(const QString& path, bool recover, bool jobInMM,
                                 const std::function<void(const odaAuditReportList&)>& showAudit) {
    return ReadDrawing(path, recover, jobInMM, DrawingUse::OpenAsJob, showAudit);
}

void TolvaneCadDoc::OpenReadDrawing(const QString& path, odaDwgImporter& importer) {
    const geBox2 extents = importer.Extents(); // of the importer's layers: before taking them
    std::unique_ptr<gxCadLayerManager> imported = importer.TakeLayerManager();

    ClearSelection();
    m_layers.DeleteAllLayers();
    if (imported)
        ioMergeImportedLayers(*imported, m_layers);
    m_layers.GetToolpathPreviewLayer(true);
    if (m_layers.GetNumUserLayers() == 0)
        m_layers.CreateDefaultLayer();
    m_layers.ChooseActiveLayer();

    // A drawing brings no material: the job is sized from what was drawn, then set up by the user.
    mcMaterialBlock& block = GetAppMaterialBlock();
    const ioMaterialFromDrawing material =
        ioMakeMaterialFromDrawing(extents, IsJobInMM(), block.GetZOrigin(), block);
    if (material == ioMaterialFromDrawing::Refused)
        block.SetEmpty();
    m_undo.ClearAll();
    SetPathName(QFileInfo(path).absoluteFilePath());
    SetDocumentName();
    SetModifiedFlag(false);
    m_host->ShowJobSetupForOpenedDrawing(*this);
    RedrawDrawingView(true);
}

bool TolvaneCadDoc::ImportVectorFile(const QString& path, bool recover,
                                     const std::function<void(const odaAuditReportList&)>& showAudit) {
    const std::unique_ptr<odaDwgImporter> importer = ReadDrawing(
        path, recover, IsJobInMM(), DrawingUse::ImportIntoJob, showAudit, m_host->SessionDrawingUnitsInMM());
    if (!importer)
        return false;
    std::unique_ptr<gxCadLayerManager> imported = importer->TakeLayerManager();
    if (!imported)
        return false;
    const ioMergeResult merged = ioMergeImportedLayers(*imported, m_layers);
    if (merged.objects.empty() && merged.newLayers.empty())
        return true;

    if (!RecordImportForUndo(merged))
        return false;

    ClearSelection();
    for (gxCadObject* object : merged.objects)
        m_selection.Add(object, true, true);
    m_selection.GroupSelectionFinished();
    UpdateSelectionStatus();
    RedrawDrawingView(true);
    return true;
}

bool TolvaneCadDoc::RecordImportForUndo(const ioMergeResult& merged) {
    umUndoBatch batch(m_undo, kUmImportFileId);
    ImportRecording recorded;
    try {
        for (gxCadLayer* layer : merged.newLayers) {
            AddUndoState(std::make_unique<umLayerCreateState>(kUmCreateLayerId, layer));
            ++recorded.layers;
        }
        if (!merged.objects.empty()) {
            gxCadObjectList added(false);
            for (gxCadObject* object : merged.objects)
                added.AddTail(object);
            AddUndoState(std::make_unique<umVectorCreateState>(kUmImportFileId, &added));
        }
        recorded.objects = true;
    } catch (const std::exception& error) {
        TakeBackUnrecorded(merged, recorded, m_layers);
        utMessageBox(QStringLiteral("Failed to import data\n\n") + QString::fromLocal8Bit(error.what()),
                     kImportMessageStyle);
        RedrawDrawingView(true);
        return false;
    }
    return true;
}

// ---- The sibling products' files ----------------------------------------------------------------

bool TolvaneCadDoc::ReadSiblingFile() {
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Open;
    options.filter = QStringLiteral("Lumenetcher and Dimex Files (*.lmx *.z3d *.z3m);;All Files (*)");
    options.defaultSuffix = QStringLiteral("lmx");
    const QString path = utChooseFile(nullptr, utFileKind::kSiblingFiles, options);
    if (path.isEmpty())
        return false;
    return ImportSiblingFile(path);
}

bool TolvaneCadDoc::ImportSiblingFile(const QString& path) {
    switch (ioSiblingKindOf(path)) {
    case ioSiblingKind::Z3m:
        return ReadZ3mFile(path);
    case ioSiblingKind::Z3d:
        return ImportZ3dToolpaths(path);
    case ioSiblingKind::Lmx:
        return ReadLmxFile(path);
    case ioSiblingKind::None:
        break;
    }
    utMessageBox(QStringLiteral("This kind of file cannot be imported:\n%1").arg(utHtmlEscape(path)), MB_OK);
    return false;
}

struct TolvaneCadDoc::SiblingImport {
    std::unique_ptr<zdContourGroup> boundary;
    std::unique_ptr<gxBitmapImage> picture; // laid under the outline over `pictureBox`
    geBox2 pictureBox;
    std::optional<geBox2> reliefBox; // its middle goes to a drop point
    std::vector<std::unique_ptr<mcToolpath>> toolpaths;
    const char* mark = kImportedZ3mMark;
};

namespace {
// A picture of the sibling's (a relief's grey levels, or a photo grey inside its mask) for under an
// imported outline: grey levels, pure green see-through.  Rows of the image run from the lowest Y.
std::unique_ptr<gxBitmapImage> SiblingPicture(const z3dTextureImage& image) {
    std::unique_ptr<gxBitmapImage> picture = gxBitmapImage::Create(image.GetWidth(), image.GetHeight());
    if (!picture)
        return nullptr;
    constexpr uint8_t kSeeThrough = 255; // above every grey level of the relief picture
    gxPalette palette;
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = gxRgbQuad{uint8_t(i), uint8_t(i), uint8_t(i)};
    picture->SetPalette(palette);
    picture->SetTransparentIndex(kSeeThrough);
    const int rows = image.GetHeight();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint32_t colour = image.PixelColour(x, y);
            // A photo left in colour (its mask did not fit) is shown by its luminance.
            const int grey = (299 * int(colour & 0xFF) + 587 * int((colour >> 8) & 0xFF) +
                              114 * int((colour >> 16) & 0xFF)) /
                             1000;
            picture->SetPixel(x, rows - 1 - y,
                              colour == kReliefImageTransparent ? kSeeThrough : uint8_t(std::min(grey, 254)));
        }
    return picture;
}

std::unique_ptr<gxBitmapImage> SiblingReliefPicture(cmMeshModel& relief) {
    const std::unique_ptr<z3dTextureImage> grey = CreateReliefImage(relief);
    return grey ? SiblingPicture(*grey) : nullptr;
}

// The photo of a ".lmx" as a texture (rows from the lowest Y), grey inside its mask relief.
std::unique_ptr<z3dTextureImage> MaskedPhoto(const gxPicture& photo, const cmMeshModel* mask,
                                             utDiagnosticSink& sink) {
    if (photo.width <= 0 || photo.height <= 0 || photo.width > z3dTextureImage::kMaxSide ||
        photo.height > z3dTextureImage::kMaxSide)
        return nullptr;
    auto image = std::make_unique<z3dTextureImage>(photo.width, photo.height);
    const int samples = photo.grey ? 1 : 3;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const uint8_t* p =
                &photo.pixels[(size_t(photo.height - 1 - y) * size_t(photo.width) + size_t(x)) *
                              size_t(samples)];
            const uint32_t r = p[0], g = p[samples > 1 ? 1 : 0], b = p[samples > 1 ? 2 : 0];
            image->SetPixelColour(x, y, r | (g << 8) | (b << 16));
        }
    if (mask)
        ApplyReliefMask(*image, *mask, sink); // a mask of another size says so; the photo stays
    return image;
}

void ShowReadFailure(const QString& path, const QString& reason) {
    // A failure, not a notice: it wears the warning sign.
    utMessageBox(QString::fromLatin1(kSiblingReadFailedText).arg(utHtmlEscape(path), utHtmlEscape(reason)),
                 MB_OK | MB_ICONEXCLAMATION);
}

// The material check of every sibling import: false, the user told, when the file does not suit.
bool SiblingMaterialFits(const mcMaterialBlock& file, const mcMaterialBlock& job) {
    const ioMaterialMismatch mismatch = ioCheckSiblingMaterial(file, job);
    if (mismatch.IsEmpty())
        return true;
    utMessageBox(mismatch.text, MB_USERICON);
    return false;
}
} // namespace

bool TolvaneCadDoc::ReadSiblingMaterial(const QString& path, bool inMM, mcMaterialBlock& block) {
    QString reason;
    switch (ioSiblingKindOf(path)) {
    case ioSiblingKind::Z3m: {
        ioZ3mContents read;
        if (!ioReadZ3mFile(path, inMM, read, &reason))
            break;
        block = read.block;
        return true;
    }
    case ioSiblingKind::Z3d: {
        ioZ3mContents read;
        if (!ioReadZ3dFile(path, inMM, read, utDefaultDiagnosticSink()))
            return false;
        block = read.block;
        return true;
    }
    case ioSiblingKind::Lmx: {
        ioLmxContents read;
        if (!ioReadLmxFile(path, inMM, read, &reason))
            break;
        block = read.block;
        return true;
    }
    case ioSiblingKind::None:
        return false;
    }
    ShowReadFailure(path, reason);
    return false;
}

bool TolvaneCadDoc::ReadZ3mFile(const QString& path, const gePoint2* dropPoint) {
    ioZ3mContents read;
    QString reason;
    if (!ioReadZ3mFile(path, IsJobInMM(), read, &reason)) {
        ShowReadFailure(path, reason);
        return false;
    }
    if (!SiblingMaterialFits(read.block, GetAppMaterialBlock()))
        return false;
    SiblingImport import;
    if (read.relief) {
        import.picture = SiblingReliefPicture(*read.relief);
        import.pictureBox = read.relief->GetExtentBox();
        import.reliefBox = import.pictureBox;
    }
    import.boundary = std::move(read.boundary);
    import.toolpaths = std::move(read.toolpaths);
    AddSiblingImport(path, import, dropPoint);
    if (!read.hasToolpathData)
        utMessageBox(QString::fromLatin1(kSiblingNoToolpathsText), MB_USERICON);
    return true;
}

bool TolvaneCadDoc::ImportZ3dToolpaths(const QString& path) {
    ioZ3mContents read;
    if (!ioReadZ3dFile(path, IsJobInMM(), read, utDefaultDiagnosticSink()))
        return false;
    if (!SiblingMaterialFits(read.block, GetAppMaterialBlock()))
        return false;
    SiblingImport import;
    if (read.relief) {
        import.picture = SiblingReliefPicture(*read.relief);
        import.pictureBox = read.relief->GetExtentBox();
    }
    import.boundary = std::move(read.boundary);
    import.toolpaths = std::move(read.toolpaths);
    import.mark = kImportedZ3dMark;
    AddSiblingImport(path, import, nullptr);
    return true;
}

bool TolvaneCadDoc::ReadLmxFile(const QString& path) {
    ioLmxContents read;
    QString reason;
    if (!ioReadLmxFile(path, IsJobInMM(), read, &reason)) {
        ShowReadFailure(path, reason);
        return false;
    }
    if (!SiblingMaterialFits(read.block, GetAppMaterialBlock()))
        return false;
    SiblingImport import;
    import.mark = kImportedLmxMark;
    if (read.toolpath) {
        // The photo covers the file's material, under the outline of what the toolpath cuts.
        if (const auto photo = MaskedPhoto(read.photo, read.mask.get(), utDefaultDiagnosticSink())) {
            import.picture = SiblingPicture(*photo);
            const geBox3& material = read.block.GetBox();
            import.pictureBox = geBox2(
                gePoint2(material.min.x, material.min.y),
                gePoint2(material.min.x + read.block.GetWidth(), material.min.y + read.block.GetHeight()));
        }
        import.boundary = std::move(read.toolpathOutline);
        import.toolpaths.push_back(std::move(read.toolpath));
    }
    AddSiblingImport(path, import, nullptr);
    if (!read.hasToolpathData)
        utMessageBox(QString::fromLatin1(kSiblingNoToolpathsText), MB_USERICON);
    return true;
}

void TolvaneCadDoc::AddSiblingImport(const QString& path, SiblingImport& import, const gePoint2* dropPoint) {
    gxCadToolpathOutline* outline = nullptr;
    if (import.boundary && !import.boundary->IsEmpty()) {
        TolvaneAddContourOptions add;
        add.asGroup = true;
        add.asToolpathOutline = true;
        outline = dynamic_cast<gxCadToolpathOutline*>(AddContourGroup(std::move(import.boundary), add));
        if (outline && import.picture)
            outline->SetImage(std::move(import.picture), import.pictureBox.min, import.pictureBox.XLength(),
                              import.pictureBox.YLength(), IsJobInMM() ? 0.01 : 0.001, true);
        // Dropped on the drawing: the relief's middle goes where the file was let go.
        if (outline && import.reliefBox && dropPoint) {
            const gePoint2 centre = import.reliefBox->Centre();
            outline->Transform(
                TranslationMatrix2D(geVector2(dropPoint->x - centre.x, dropPoint->y - centre.y)));
        }
    }
    mcToolpathManager& toolpaths = GetAppToolpathManager();
    GUID group{};
    utUuidCreate(&group);
    const bool added = !import.toolpaths.empty();
    for (auto& toolpath : import.toolpaths) {
        GUID id{};
        utUuidCreate(&id);
        toolpath->SetId(id);
        toolpath->SetGroupId(group);
        toolpath->SetName(
            ioMakeImportedToolpathName(path, toolpath->GetName(), [&toolpaths](const QString& name) {
                return toolpaths.ToolpathNameExists(name);
            }));
        toolpath->SetString(QStringLiteral("EditingDialog"), QStringLiteral("uiImportedToolpathForm"));
        toolpath->SetString(QString::fromLatin1(kImportedToolpathKey), QString::fromLatin1(import.mark));
        toolpath->GetDouble(QStringLiteral("StartDepth"), 0.0, true); // added when missing
        if (outline) {
            auto objects = std::make_unique<zeEntityGroup>();
            objects->AddUuid(outline->GetId());
            toolpath->SetEntityGroup(std::move(objects));
            outline->AddToolpathId(id);
        }
        toolpaths.AddToolpath(std::move(toolpath));
    }
    import.toolpaths.clear();
    // The new toolpaths are cut into the material shown in 3D; the drawing is shown whole.
    if (added) {
        if (!HasSimulation())
            SimulateToolpath();
        m_host->PostCommand(kDocCmdShow3dView);
    }
    m_host->PostCommand(kDocCmdShow2dView);
    m_host->PostCommand(kDocCmdZoomToWorkpiece);
    RedrawDrawingView(true);
}
