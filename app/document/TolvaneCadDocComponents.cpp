// The document's component commands: bake, split, component from the simulated cut, boundary
// vectors, the composite's volume and its grey picture, and the menu ids it takes without doing anything.
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneDocStrings.h"
#include "app/document/TolvaneModelImages.h"
#include "app/document/TolvaneSimulation.h"
#include "cad/gxCadObject.h"
#include "cad/umUndoRedoManager.h"
#include "geometry/zdContour.h"
#include "geometry/zdContourGroup.h"
#include "import/ioPictureWriter.h"
#include "import/trace/ImgBoundaryTracer.h"
#include "import/trace/imgFitCurve.h"
#include "model/TolvaneModelManager.h"
#include "model/cmComponentMessages.h"
#include "model/cmInstanceNode.h"
#include "model/rlfDrawableRelief.h"
#include "util/utAppServices.h"
#include "util/utFileDialogFolders.h"
#include "util/utMessageBox.h"
#include "util/utUiHooks.h"

#include <QFileInfo>

namespace {
// Virtual-key codes of the modifier keys the commands read.
constexpr int kShiftKey = 0x10;
constexpr int kControlKey = 0x11;
// Traced outlines smaller than this (square cells) are dropped.
constexpr double kBoundaryMinimumArea = 2.0;
// Handed to the trace settings before the outlines are turned into contours.
constexpr double kBoundaryCornerLimit = 1.0;

// The ids are put in tree order, so the result does not depend on the order in which the
// components were picked.
std::vector<GUID> SelectedComponents(const TolvaneModelManager& models) {
    std::vector<GUID> ids;
    models.GetSelectedNodeIds(ids, false);
    models.SortIdsByTreeOrder(ids);
    return ids;
}
} // namespace

void TolvaneCadDoc::OnBakeComponents(int) {
    const std::vector<GUID> ids = SelectedComponents(*m_models);
    if (ids.empty())
        return;
    // Ctrl keeps the source components: the flag goes inverted into the last bake option. It is
    // read before the bake, so releasing the key meanwhile changes nothing.
    const bool keepSources = utIsKeyDown(kControlKey);
    cmInstanceNode* baked = m_models->BakeComponents(ids, cmBakeOptions{true, true, !keepSources});
    if (!baked)
        return;
    // With the sources kept, the old selection is dropped first, so that the baked component is
    // selected without them.
    if (keepSources)
        ClearSelection();
    m_models->SelectNode(baked->GetId(), true);
}

void TolvaneCadDoc::OnUpdateBakeComponents(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && !SelectedComponents(*m_models).empty());
}

// A non-empty drawing selection decides alone; the tree is asked only when nothing is selected in
// the drawing. The answer is the nil GUID unless exactly one component is meant: two pictures give
// nil, and so does one picture with a vector beside it, since others is then 1.
GUID TolvaneCadDoc::GetSingleSelectedComponent() const {
    std::vector<GUID> ids;
    int others = 0;
    if (!m_selection.IsEmpty()) {
        if (!m_models->GetSelectedPreviewComponents(ids, &others) || others != 0)
            ids.clear();
    } else {
        ids = SelectedComponents(*m_models);
    }
    return ids.size() == 1 ? ids.front() : GUID{};
}

void TolvaneCadDoc::OnActivateComponent(int) {
    // Must be asked before ClearSelection, because the answer may come from the very selection
    // that is cleared below.
    const GUID id = GetSingleSelectedComponent();
    if (IsAppWorking() || id == GUID{})
        return;
    // The picture gives way to the active component's stand-in.
    ClearSelection();
    m_models->ActivateComponent(id, true);
    RedrawDrawingView(true);
}

void TolvaneCadDoc::OnUpdateActivateComponent(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && GetSingleSelectedComponent() != GUID{});
}

void TolvaneCadDoc::OnFinishComponentEdit(int) {
    if (IsAppWorking() || !m_models->HasActiveComponent())
        return;
    // As in OnActivateComponent, the drawing selection is emptied before the active component
    // changes, and the view is redrawn after.
    ClearSelection();
    m_models->DeactivateActiveComponent(true);
    RedrawDrawingView(true);
}

void TolvaneCadDoc::OnUpdateFinishComponentEdit(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && m_models->HasActiveComponent());
}

void TolvaneCadDoc::OnSplitComponent(int) {
    // A component's preview and one vector selected; or one component chosen in the tree and one
    // vector.  The model manager splits along the selected vectors (the preview leaves the
    // selection when its component is made active).
    std::vector<GUID> ids;
    int others = 0;
    // The count of 2 together with one component and one other object leaves exactly a picture and
    // a vector. The order of the tests matters: ids and others are filled by the call in the
    // middle.
    const bool preview = m_selection.GetCount() == 2 &&
                         m_models->GetSelectedPreviewComponents(ids, &others) && ids.size() == 1 &&
                         others == 1;
    if (!preview) {
        // Overwrites whatever the failed test above left in ids. The head is looked at only once
        // the count is known to be 1, so it exists; a picture there is refused because the single
        // object has to be the vector.
        ids = SelectedComponents(*m_models);
        if (ids.size() != 1 || m_selection.GetCount() != 1 || m_selection.GetHead()->IsComponentPreview())
            ids.clear();
    }
    if (ids.empty()) {
        utMessageBox(cmComponentText(kCmInvalidSplitSelectionId), MB_OK);
        return;
    }
    // The component is made active for the split; a failed split puts it back, and Undo takes
    // back a bake that made it editable.
    const int steps = m_undo.GetUndoCount();
    // A failed split is undone only if the undo count has grown since it was noted. With 5 steps
    // before and 6 after, one step is taken back; with 5 and 5, Undo would remove an earlier edit
    // of the user's, so it is not called.
    if (m_models->SplitComponent(ids.front(), nullptr)) {
        // The split leaves part A chosen: its picture alone stays selected.
        std::vector<cmObjectNode*> chosen;
        m_models->GetSelectedNodes(chosen, false);
        ClearSelection();
        for (const cmObjectNode* node : chosen)
            if (gxCadObject* picture = FindComponentDrawingObject(*node))
                m_selection.Add(picture, true, false);
        UpdateSelectionStatus();
    } else if (m_undo.GetUndoCount() > steps)
        OnEditUndo(kDocCmdEditUndo);
}

// Works in three ways. Without a key, the simulated surface becomes the component. Shift keeps it
// only where the composite has a height. Ctrl stores the difference between the two surfaces
// there, and wins if both keys are held. The heights are rewritten in the manager's copy, which
// SaveSimulationCopy must have made first.
void TolvaneCadDoc::OnComponentFromPreview(int) {
    if (IsAppWorking() || !m_simulation || !m_models->SaveSimulationCopy())
        return;
    // The manager's copy of the simulation becomes the component; the simulation stays as cut.
    cmMeshModel& grid = *m_models->GetSimulationCopy();
    const bool difference = utIsKeyDown(kControlKey);
    const bool onComponents = !difference && utIsKeyDown(kShiftKey);
    const rlfDrawableRelief* composite = m_models->GetCompositeModel();
    // A component's heights stand on the modeling plane; the simulation's on its own origin Z.
    const float plane = float(m_models->GetModelingPlaneHeight());
    // Added to each stored height to move it from the simulation's origin Z to the modeling plane.
    // With the origin at 10 and the plane at 4 the lift is 6, so a height of -3 becomes 3. If the
    // composite stands at 5 there, Ctrl gives -3 - 5 + 6 = -2, a cut 2 deep.
    const float lift = grid.GetOriginZ() - plane;
    for (int r = 0; r < grid.GetNY(); ++r)
        for (int c = 0; c < grid.GetNX(); ++c) {
            float h = grid.At(c, r);
            // Unset cells are skipped, since adding the lift to the marker would turn it into an
            // ordinary height.
            if (IsUnsetHeight(h))
                continue;
            if (difference || onComponents) {
                // The composite is sampled at the cell's job position rather than by index, so the
                // two grids need not share an origin or cell size. Without a composite each cell
                // counts as uncovered and is unset below.
                const float under = composite
                                        ? composite->GetHeightAt(grid.GetOriginX() + c * grid.GetCellX(),
                                                                 grid.GetOriginY() + r * grid.GetCellY())
                                        : kCmNoHeight;
                if (IsUnsetHeight(under)) {
                    grid.SetHeight(c, r, kCmNoHeight);
                    continue;
                }
                // The cut below the composite's surface.
                if (difference)
                    h -= under;
            }
            grid.SetHeight(c, r, h + lift);
        }
    // The heights were changed in place, so a range computed before the loop would no longer fit
    // them.
    grid.InvalidateHeightRange();
    cmCreateComponentOptions options;
    options.name = cmComponentText(kCmToolpathPreviewNameId);
    m_models->CreateComponent(grid, options);
}

void TolvaneCadDoc::OnUpdateComponentFromPreview(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && m_simulation != nullptr);
}

// Finds the outlines by drawing: the chosen components are rendered alone into the working model,
// set cells become pixels of colour 1, and the traced outlines are carried back to job
// coordinates. The working model serves as scratch space and is emptied before and after.
void TolvaneCadDoc::OnComponentBoundary(int) {
    std::vector<cmObjectNode*> nodes;
    m_models->GetSelectedNodes(nodes, false);
    if (nodes.empty()) {
        utMessageBox(cmComponentText(kCmNoComponentsSelectedId), MB_OK);
        return;
    }
    rlfDrawableRelief* working = m_models->GetWorkingModelDrawable();
    if (!working)
        return;
    // The selected components alone, as a one-bit picture of the working model's cells.
    for (cmObjectNode* node : nodes)
        node->SetMarked(true);
    // Emptied first, because any height left from earlier would count as part of the shape. The
    // marks are cleared straight after the rendering so that they cannot affect a later one.
    working->FillHeights(kCmNoHeight);
    m_models->RenderCompositeModel();
    m_models->ClearMarks();
    imgIndexedImage image(working->GetNX(), working->GetNY());
    for (int r = 0; r < working->GetNY(); ++r)
        for (int c = 0; c < working->GetNX(); ++c)
            image.Set(c, r, IsUnsetHeight(working->At(c, r)) ? 0 : 1);
    working->FillHeights(kCmNoHeight);
    ImgBoundaryTracer tracer(image, false);
    imgTraceSettings settings;
    settings.SetCornerLimit(kBoundaryCornerLimit);
    // Pixel corners to job coordinates: pixel c covers the cell whose point is origin + c cells.
    const geMatrix3 place = TranslationMatrix2D({working->GetOriginX() - 0.5 * working->GetCellX(),
                                                 working->GetOriginY() - 0.5 * working->GetCellY()}) *
                            ScalingMatrix2D({double(working->GetCellX()), double(working->GetCellY())});
    auto group = std::make_unique<zdContourGroup>();
    for (const auto& boundary : tracer.TraceColour(1, kBoundaryMinimumArea, nullptr)) {
        // Only outer outlines become vectors; openings inside a component are left out.
        if (boundary->IsHole())
            continue;
        std::unique_ptr<zdContour> contour = ImgBoundaryToContour(*boundary, settings, IsJobInMM());
        if (contour && contour->Transform(place))
            group->AddTail(std::move(contour));
    }
    if (group->IsEmpty())
        return;
    TolvaneAddContourOptions options;
    // Must be read before the group is moved away below. A single outline is added on its own,
    // several as one group.
    options.asGroup = group->Count() > 1;
    options.undoDescriptionId = kCmCreateBoundaryId;
    AddContourGroup(std::move(group), options);
    RedrawDrawingView(true);
}

void TolvaneCadDoc::OnComponentVolume(int) {
    const rlfDrawableRelief* composite = m_models->GetCompositeModel();
    if (!composite)
        return;
    // The job's units choose only the wording; the number is shown as ComputeVolume returns it.
    utMessageBox(QString::asprintf("The approximate volume of the composite model is %4.4f %s",
                                   composite->ComputeVolume(), IsJobInMM() ? "cubic mm" : "cubic inches"),
                 MB_OK);
}

void TolvaneCadDoc::OnUpdateComponentVolume(CommandUpdate& update) {
    update.Enable(m_models->GetCompositeModel() != nullptr);
}

void TolvaneCadDoc::OnIgnoredComponentCommand(int) {}

void TolvaneCadDoc::OnUpdateIgnoredComponentCommand(CommandUpdate& update) {
    update.Enable(!IsAppWorking());
}

void TolvaneCadDoc::OnUpdateExportModelImage(CommandUpdate& update) {
    update.Enable(!IsAppWorking() && !IsJobSetupOpen());
}

void TolvaneCadDoc::OnExportModelImage(int) {
    // Running work and a missing composite end the command alike, without a message.
    rlfDrawableRelief* composite = IsAppWorking() ? nullptr : m_models->GetCompositeModel();
    if (!composite)
        return;
    if (composite->IsEmpty()) {
        utMessageBox(TolvaneDocString(kDocNoVisibleComponentsId), MB_OK);
        return;
    }
    cmIndexedImage image(composite->GetNX(), composite->GetNY());
    // Rendered before the file dialog opens, so a composite that cannot be drawn ends the command
    // without asking for a name.
    if (!composite->RenderToImage(&image, 0, 255, 0x00FFFFFF, 0))
        return;
    utFileDialogOptions options;
    options.mode = utFileDialogOptions::Mode::Save;
    options.filter =
        QStringLiteral("Windows Bitmap (*.bmp);;JPEG Image (*.jpg);;GIF Image (*.gif);;16 Bit Tiff (*.tif)");
    options.defaultSuffix = QStringLiteral("bmp");
    const QString path = utChooseFile(nullptr, utFileKind::kImages, options);
    if (path.isEmpty())
        return;
    // The suffix of the chosen name decides the format, not the filter picked in the dialog. Lower
    // case makes BMP and bmp equal; the spellings jpeg and tiff are not in the list and bring up
    // the message.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tif")) {
        // The TIFF is made afresh from the model's heights with 16 bits a sample; the image
        // rendered above is not used for it.
        ExportModelToTiff(*composite, path);
        return;
    }
    if (suffix != QLatin1String("bmp") && suffix != QLatin1String("jpg") && suffix != QLatin1String("gif")) {
        utMessageBox(TolvaneDocString(kDocUnknownImageTypeId), MB_OK);
        return;
    }
    // The grid's row 0 is its lowest Y: the picture's top row is the grid's last.
    ioGreyPicture picture;
    picture.width = image.width;
    picture.height = image.height;
    picture.samples.reserve(image.pixels.size());
    // Rows are written from last to first to turn the picture upright: a grid of 3 rows is stored
    // as 2, 1, 0. The red part of the palette entry serves as the grey sample.
    for (int row = image.height - 1; row >= 0; --row)
        for (int column = 0; column < image.width; ++column)
            picture.samples.push_back(image.palette[image.At(column, row)].red);
    GetImageResolution(*composite, IsJobInMM(), picture.dotsPerInchX, picture.dotsPerInchY);
    QString error;
    // The error text is escaped so that characters such as < in it appear as written instead of
    // being taken as markup.
    if (!ioWriteGreyPicture(path, picture, &error))
        utMessageBox(QStringLiteral("Bitmap creation error: %1").arg(utHtmlEscape(error)), MB_OK);
}

// Returns true only when the file was written. An empty path or a model that gives no grey image
// fails silently; only a failed write shows a message, so a caller wanting to report the other
// cases must do so itself.
bool TolvaneCadDoc::ExportModelToTiff(cmMeshModel& model, const QString& path) {
    ModelGreyImage grey;
    if (path.isEmpty() || !ModelToGreyImage(model, IsJobInMM(), grey))
        return false;
    ioGreyPicture picture;
    picture.width = grey.width;
    picture.height = grey.height;
    // Set to match the 16-bit samples that ModelToGreyImage delivers, which are moved rather than
    // copied into the picture.
    picture.bitsPerSample = 16;
    picture.samples = std::move(grey.grey);
    picture.dotsPerInchX = grey.pixelsPerInchX;
    picture.dotsPerInchY = grey.pixelsPerInchY;
    QString error;
    if (ioWriteGreyPicture(path, picture, &error))
        return true;
    utMessageBox(QStringLiteral("Bitmap creation error: %1").arg(utHtmlEscape(error)), MB_OK);
    return false;
}
