// The document's import of PostScript, EPS, Illustrator and PDF files: the converter's paths
// become vectors on an import layer or one layer per page.
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCadDocHost.h"

#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/umLayerUndoRedoState.h"
#include "cad/umVectorUndoRedoState.h"
#include "cad/zeEntityGroup.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/PScriptImporter.h"
#include "import/ioDrawingFiles.h"
#include "machining/mcMaterialBlock.h"
#include "util/utBackgroundWork.h"
#include "util/utDiagnostics.h"
#include "util/utMessageBox.h"

#include <QFileInfo>
#include <map>
#include <optional>

namespace {

// Page numbers that name layers; any other counts as page 1.
constexpr int kMaxPageNumber = 199;

// The importer's own messages (parse errors, a stopped converter) go to the user as boxes, on the
// GUI thread whichever thread the conversion runs on.
class MessageBoxSink : public utDiagnosticSink {
public:
    void Report(const utDiagnostic& d) override {
        utBackgroundWork::OnGuiThread([&d] { utMessageBox(d.text, MB_OK | MB_ICONEXCLAMATION); });
    }
};

} // namespace

std::optional<TolvanePostScriptDrawing> TolvaneCadDoc::ReadPostScript(const QString& path, bool jobInMM,
                                                                      const PScriptConvertOptions& options) {
    MessageBoxSink sink;
    PScriptImporter importer(sink);
    // The converter may run for minutes on a large file: off the GUI thread, and Cancel stops it.
    PScriptConvertOptions cancellable = options;
    cancellable.cancelled = [] { return utBackgroundWork::CancelRequested(); };
    const utBackgroundOutcome outcome = utBackgroundWork::Run(
        QStringLiteral("Reading drawing ..."), [&] { importer.ConvertFile(path, cancellable); });
    if (outcome == utBackgroundOutcome::Cancelled || importer.GetStatus() == PScriptImporter::kCancelled)
        return std::nullopt;
    if (importer.GetStatus() != PScriptImporter::kNoError) {
        QString text = TolvaneFormatText(TolvaneDocString(kDocPostScriptOpenFailedId),
                                         {QString::number(importer.GetStatus())});
        if (!importer.GetConverterReason().isEmpty())
            text += QStringLiteral("\n") + importer.GetConverterReason();
        utMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    TolvanePostScriptDrawing drawing;
    drawing.contours = importer.TakeContours(jobInMM);
    drawing.pages = importer.GetPageNumber();
    if (!drawing.contours || drawing.contours->IsEmpty()) {
        utMessageBox(TolvaneDocString(kDocPostScriptNoVectorsId) + QStringLiteral("\n\n") + path,
                     MB_OK | MB_ICONEXCLAMATION);
        return std::nullopt;
    }
    return drawing;
}

bool TolvaneCadDoc::ImportPostScript(const QString& path, const QString& label, geBox2* extents,
                                     zeEntityGroup* objects, const PScriptConvertOptions& options) {
    if (extents)
        *extents = geBox2();
    std::optional<TolvanePostScriptDrawing> drawing = ReadPostScript(path, IsJobInMM(), options);
    return drawing && PlacePostScript(*drawing, label, extents, objects);
}

void TolvaneCadDoc::OpenReadPostScript(const QString& path, TolvanePostScriptDrawing& drawing) {
    ClearSelection();
    m_layers.DeleteAllLayers();
    m_layers.GetToolpathPreviewLayer(true);
    m_layers.CreateDefaultLayer();
    m_layers.ChooseActiveLayer();
    geBox2 extents;
    PlacePostScript(drawing, QString(), &extents, nullptr);
    // Layers made for pages leave the default layer empty: the first page's layer is active.
    if (m_layers.GetNumUserLayers() > 1 && m_layers.GetActiveLayer() && m_layers.GetActiveLayer()->IsEmpty())
        m_layers.RemoveLayer(m_layers.GetActiveLayer());
    m_layers.ChooseActiveLayer();

    // Like a drawing, the file brings no material: the job is sized from what was drawn, then set
    // up by the user.
    mcMaterialBlock& block = GetAppMaterialBlock();
    if (ioMakeMaterialFromDrawing(extents, IsJobInMM(), block.GetZOrigin(), block) ==
        ioMaterialFromDrawing::Refused)
        block.SetEmpty();
    m_undo.ClearAll();
    SetPathName(QFileInfo(path).absoluteFilePath());
    SetDocumentName();
    SetModifiedFlag(false);
    m_host->ShowJobSetupForOpenedDrawing(*this);
    RedrawDrawingView(true);
}

bool TolvaneCadDoc::PlacePostScript(TolvanePostScriptDrawing& drawing, const QString& label, geBox2* extents,
                                    zeEntityGroup* objects) {
    std::unique_ptr<zdContourGroup>& contours = drawing.contours;
    if (!contours)
        return false;
    const geBox2 box = contours->BoundingBox2D();
    const bool byPage = drawing.pages >= 2 && drawing.pages <= kMaxPageNumber;
    const bool importing = !label.isEmpty();
    if (extents) {
        extents->Merge(box);
        if (byPage && !importing)
            extents->Merge(0.0, 0.0);
    }

    std::optional<umUndoBatch> batch;
    if (importing)
        batch.emplace(GetUndoManager(), kUmImportFileId);
    // A new layer at the end of the list; with undo when importing.
    auto newLayer = [&](const QString& name) -> gxCadLayer* {
        auto layer = std::make_unique<gxCadLayer>(name);
        gxCadLayer* raw = layer.get();
        if (!m_layers.AddLayer(std::move(layer), -1))
            return nullptr;
        if (importing)
            AddUndoState(std::make_unique<umLayerCreateState>(kUmCreateLayerId, raw));
        return raw;
    };
    gxCadLayer* single = nullptr;
    if (!byPage) {
        if (importing)
            single = newLayer(TolvaneDocString(kDocImportLayerId) + QStringLiteral(" - ") + label);
        else
            single = m_layers.GetActiveLayer() ? m_layers.GetActiveLayer()
                                               : newLayer(TolvaneDocString(kDocLayerOneId));
    }
    std::map<int, gxCadLayer*> pages;
    auto pageLayer = [&](int page) -> gxCadLayer* {
        if (page < 0 || page > kMaxPageNumber)
            page = 1;
        gxCadLayer*& layer = pages[page];
        if (!layer) {
            const QString name =
                TolvaneFormatText(TolvaneDocString(kDocPageLayerId), {QString::number(page)});
            layer = m_layers.FindLayerByName(name);
            if (!layer)
                layer = newLayer(name);
            if (!layer)
                layer = m_layers.GetActiveLayer();
        }
        return layer;
    };

    zeEntityGroup made;
    while (std::unique_ptr<zdContour> contour = contours->TakeHead()) {
        gxCadLayer* layer = byPage ? pageLayer(contour->Tag()) : single;
        if (!layer)
            return false;
        contour->SetTag(0);
        auto* object = new gxCadContour(std::move(contour));
        layer->AddObject(object, true);
        made.AddUuid(object->GetId());
        if (objects)
            objects->AddUuid(object->GetId());
    }
    if (importing && made.GetCount() > 0)
        AddUndoState(std::make_unique<umVectorCreateState>(kUmImportFileId, &made));
    batch.reset();
    RedrawDrawingView(true);
    return true;
}
