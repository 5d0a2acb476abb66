// The layer operations of the layer dialogs: the proposed name of a new layer, creating and
// deleting layers as one undo step each, and the all-layers visibility box.
#include "app/document/TolvaneCadDoc.h"

#include "app/document/TolvaneDocStrings.h"
#include "cad/gxCadLayer.h"
#include "cad/umLayerUndoRedoState.h"
#include "cad/umUndoRedoState.h"
#include "cad/umVectorUndoRedoState.h"
#include "util/utMessageBox.h"

#include <memory>
#include <utility>

namespace {
// Upper bound on the numbers tried for a proposed layer name.
constexpr int kDefaultLayerNames = 100;
constexpr uint32_t kWhite = 0x00FFFFFF;

// The drawing layers the dialogs show: not the system layers.
std::vector<gxCadLayer*> DrawingLayers(const gxCadLayerManager& layers) {
    std::vector<gxCadLayer*> out;
    for (const auto& layer : layers.Layers())
        if (!layer->IsSystemLayer())
            out.push_back(layer.get());
    return out;
}
} // namespace

// Tries the numbered names from 1 upwards and returns the first that no layer bears: with 1 and 2
// taken, the proposal is number 3. Once all 100 are taken the result is an empty string, which
// CheckNewLayer rejects as blank.
QString TolvaneCadDoc::NextFreeLayerName() const {
    const QString format = TolvaneDocString(kDocLayerNumberedId);
    for (int n = 1; n <= kDefaultLayerNames; ++n) {
        const QString name = TolvaneFormatText(format, {QString::number(n)});
        if (!m_layers.FindLayerByName(name))
            return name;
    }
    return QString();
}

// Returns 0 when the layer may be created, otherwise the string id of the first rule broken.
unsigned TolvaneCadDoc::CheckNewLayer(const QString& name, uint32_t colour) const {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return kDocLayerNameBlankId;
    if (m_layers.FindLayerByName(trimmed))
        return kDocLayerNameTakenId;
    // The mask drops the top byte, so 0xFFFFFFFF counts as white just as 0x00FFFFFF does.
    if ((colour & kWhite) == kWhite)
        return kDocLayerColourWhiteId;
    return 0;
}

gxCadLayer* TolvaneCadDoc::CreateLayer(const QString& name, uint32_t colour, bool visible, bool keepActive) {
    if (CheckNewLayer(name, colour) != 0)
        return nullptr;
    // Read before the add, so that keepActive can put this layer back afterwards.
    gxCadLayer* previous = m_layers.PeekActiveLayer();
    auto layer = std::make_unique<gxCadLayer>(name.trimmed());
    layer->SetColour(colour);
    // Taken before the move below, which leaves the unique_ptr null; the undo state and the caller
    // need the pointer.
    gxCadLayer* raw = layer.get();
    if (!m_layers.AddLayer(std::move(layer), -1))
        return nullptr;
    AddUndoState(std::make_unique<umLayerCreateState>(kUmCreateLayerId, raw));
    if (!visible)
        raw->SetVisible(false);
    if (keepActive && previous)
        m_layers.SetActiveLayer(previous);
    RedrawDrawingView(true);
    return raw;
}

// Objects go to the target layer; with a null target, or the layer itself as target, they are
// deleted with it.
bool TolvaneCadDoc::DeleteLayer(gxCadLayer* layer, gxCadLayer* target) {
    if (!layer || layer->IsSystemLayer())
        return false;
    if (m_layers.GetNumUserLayers() <= 1) {
        utMessageBox(TolvaneDocString(kDocLastLayerId), MB_OK);
        return false;
    }
    {
        // Groups the object and layer states into one undo step; the objects are recorded before
        // the layer that held them.
        umUndoBatch batch(m_undo, kUmDeleteLayerId);
        if (!layer->IsEmpty()) {
            const gxCadObjectList objects(std::as_const(*layer).Objects());
            if (target && target != layer) {
                AddUndoState(
                    std::make_unique<umVectorLayerMoveState>(kUmDeleteLayerId, &objects, layer, target));
                layer->MoveAllObjectsTo(target);
            } else {
                const bool hadSelected = m_selection.GetCount() > 0;
                AddUndoState(std::make_unique<umVectorDeleteState>(kUmDeleteLayerId, this, objects));
                if (hadSelected)
                    UpdateSelectionStatus();
            }
        }
        AddUndoState(std::make_unique<umLayerDeleteState>(kUmDeleteLayerId, layer, &m_layers));
    }
    m_layers.RemoveLayer(layer); // the returned owner deletes the layer
    RedrawDrawingView(true);
    return true;
}

void TolvaneCadDoc::ToggleAllLayersVisibility() {
    const std::vector<gxCadLayer*> layers = DrawingLayers(m_layers);
    const int total = int(layers.size());
    int visible = 0;
    for (const gxCadLayer* layer : layers)
        visible += layer->IsVisible() ? 1 : 0;
    // A lone layer needs its own test: 1 / 2 is 0, so a hidden one would count as visible and
    // could not be shown again.
    const bool mostlyVisible = total == 1 ? visible == total : visible >= total / 2;
    // Flips just the layers on the winning side, so all end up alike: with 2 of 5 visible, 2 >= 2
    // holds and those two are hidden.
    for (gxCadLayer* layer : layers)
        if (layer->IsVisible() == mostlyVisible) {
            layer->SetVisible(!mostlyVisible);
            layer->NotifyChanged();
        }
    RedrawDrawingView(true);
    SetModifiedFlag(true);
}
