// Paste of the drawing clipboard block, which comes from the system clipboard and so from any
// program: any bytes must paste whole in one undo step or paste nothing, never a crash.  Each
// input is pasted into a new millimetre job, which lacks the block's components and so reads
// them too.  Seeds: blocks copied from a job with a contour and two component pictures, in
// millimetres and inches.
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "app/document/NewDocumentRequest.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneCadDocHost.h"
#include "app/document/TolvaneDocClipboard.h"
#include "app/document/TolvaneJobModelGrid.h"
#include "cad/gxCadContour.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "geometry/zdContour.h"
#include "machining/mcMaterialBlock.h"
#include "model/TolvaneModelManager.h"
#include "model/cmInstanceNode.h"
#include "model/cmMeshModel.h"
#include "util/utSettings.h"

#include <memory>
#include <vector>

namespace ClipboardBlockFuzz {

// Its jobs have the coarsest height-model grid a job may ask for: a paste of a component and
// its undo each rebuild the composite, and over the standard 1,000,000 cells that rendering, not
// the paste, was nearly all of an execution.
class ClipboardHost : public TolvaneCadDocHost {
public:
    TolvaneDocClipboard* Clipboard() override { return &clipboard; }
    int JobModelCellCount() const override { return kSmallestCellCountAsked; }
    TolvaneMemoryClipboard clipboard;
};

// A small job: every paste of a component rebuilds the composite over its block.  Its settings
// (snap grid, guide lines, ...) are read from one parse of the settings file: each read on its
// own parsed the file again, a tenth of an execution.
std::unique_ptr<TolvaneCadDoc> NewJob(ClipboardHost& host, bool inMM) {
    const utSettingsBatch settings;
    mcMaterialBlock block;
    block.Setup(inMM, inMM ? 60 : 2.5, inMM ? 60 : 2.5, inMM ? 10 : 0.4, BLC, gePoint2(0, 0), Z_TOP);
    NewDocumentRequest pending(QString(), block);
    auto document = std::make_unique<TolvaneCadDoc>(&host);
    return document->OnNewDocument() ? std::move(document) : nullptr;
}

// What a refused paste must leave as it was.
struct JobState {
    int layers = 0;
    int objects = 0;
    size_t components = 0;
    int undoSteps = 0;
    bool operator==(const JobState&) const = default;
};

JobState StateOf(TolvaneCadDoc& document) {
    JobState state;
    for (const auto& layer : document.GetLayerManager()->Layers()) {
        ++state.layers;
        state.objects += layer->GetCount();
    }
    std::vector<GUID> ids;
    document.GetModelManager().GetChildIds(ids, GUID{});
    state.components = ids.size();
    state.undoSteps = document.GetUndoManager().GetUndoCount();
    return state;
}

QByteArray CopiedBlock(bool inMM) {
    ClipboardHost host;
    std::unique_ptr<TolvaneCadDoc> document = NewJob(host, inMM);
    if (!document)
        return {};
    const double unit = inMM ? 1.0 : 1.0 / 25.4;
    auto square = std::make_unique<zdContour>(-1, 0.001);
    square->AppendPoint(5 * unit, 5 * unit);
    square->LineTo(15 * unit, 5 * unit);
    square->LineTo(15 * unit, 15 * unit);
    square->LineTo(5 * unit, 15 * unit);
    square->LineTo(5 * unit, 5 * unit);
    auto contour = std::make_unique<gxCadContour>(std::move(square));
    gxCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
    gxCadContour* drawn = contour.get();
    if (!layer || !layer->AddObject(contour.release(), true))
        return {};
    document->GetSelectionList()->Add(drawn, true, false);
    for (int i = 0; i < 2; ++i) {
        cmMeshModel grid(6, 4, 6 * unit, 4 * unit);
        grid.SetOrigin(float((20 + 10 * i) * unit), float(20 * unit), 0.0f);
        grid.FillHeights(float((1 + i) * unit));
        cmInstanceNode* component =
            document->GetModelManager().CreateComponent(grid, cmCreateComponentOptions{});
        if (gxCadObject* picture = component ? document->FindComponentDrawingObject(*component) : nullptr)
            document->GetSelectionList()->Add(picture, true, false);
    }
    document->DoEditCopy();
    const QByteArray block = host.clipboard.Data(QString::fromLatin1(kDocClipboardMimeType));
    document.reset(); // before the host it reports to
    return block;
}

} // namespace ClipboardBlockFuzz

GRAVIX_FUZZ_SEEDS(ClipboardBlock) {
    gravixfuzz::UseScratchConfiguration(); // a job reads its settings, not the user's
    return {ClipboardBlockFuzz::CopiedBlock(true), ClipboardBlockFuzz::CopiedBlock(false)};
}

GRAVIX_FUZZ_TARGET(ClipboardBlock)(const uint8_t* data, size_t size) {
    using namespace ClipboardBlockFuzz;
    gravixfuzz::Hooks();
    gravixfuzz::UseScratchConfiguration();
    ClipboardHost host;
    std::unique_ptr<TolvaneCadDoc> document = NewJob(host, true);
    if (!document)
        GravixFuzzFail();
    host.clipboard.SetData(QString::fromLatin1(kDocClipboardMimeType), GravixFuzzBytes(data, size));
    const JobState before = StateOf(*document);
    if (!document->DoEditPaste(false, true)) {
        if (!(StateOf(*document) == before))
            GravixFuzzFail(); // a refused paste leaves part of the block behind
    } else {
        if (StateOf(*document).undoSteps != before.undoSteps + 1)
            GravixFuzzFail(); // a paste is one undo step
        document->GetUndoManager().Undo(document.get());
        if (!(StateOf(*document) == before))
            GravixFuzzFail(); // and its undo takes all of it away
    }
    document.reset();
    return 0;
}
