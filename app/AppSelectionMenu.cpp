/*
 * Turns fixed tables of command ids into a QMenu and carries out the id that comes back. Building
 * counts the selected component pictures to pick a table and then adds the two layer popups;
 * running shows the menu through the UI hooks and sorts the returned id by range and value. Layer,
 * reorder and guide choices act on the document directly, while the remaining ids are posted to
 * the main frame. The two halves are tied together only by the ids, so an id given to an action
 * while building must be read back by the same arithmetic when it is chosen.
 */
#include "app/AppSelectionMenu.h"

#include "app/AppStringTable.h"
#include "app/CommandRouter.h"
#include "app/MainFrame.h"
#include "app/document/TolvaneCadDoc.h"
#include "app/uiLayerNewDialog.h"
#include "cad/gxCadLayer.h"
#include "cad/gxCadLayerManager.h"
#include "cad/gxCadView.h"
#include "model/TolvaneModelManager.h"
#include "model/cmGroupNode.h"
#include "util/utUiHooks.h"

#include <QMenu>

namespace {
// Offsets of the menu from the cursor, in pixels.
constexpr int kMenuOffsetPixels = 2;
// LayerMenuTitle looks these up for the popup titles and uses its English fallback where the table
// has no text.
constexpr unsigned kCopyToLayerStringId = 850;
constexpr unsigned kMoveToLayerStringId = 461;

// A popup must be closed by endPopup on its last item, or the entries after it land in the popup
// too. Popups do not nest, as AddItems opens each one from the top menu. "Guide Lines" holds two
// items, for example, and the separator after "Insert Vertical" is back in the top menu.
constexpr AppMenuItem kSelectionMenu[] = {
    {57643, "Und&o\tCtrl+Z"},
    {57644, "&Redo\tCtrl+Y"},
    {0, nullptr},
    {57635, "Cu&t\tCtrl+X"},
    {57634, "&Copy\tCtrl+C"},
    {57637, "&Paste\tCtrl+V"},
    {33061, "Delete\tDel"},
    {0, nullptr},
    {33082, "&Unselect All"},
    {32981, "Select &All Vectors\tCtrl+A"},
    {32995, "Select All &Open Vectors"},
    {33002, "Select All &Duplicate Vectors"},
    {33141, "Select All Vectors On Current Layer"},
    {0, nullptr},
    {kAppNodeEditModeId, "Node Edit Mode\tN"},
    {0, "Guide Lines"},
    {kAppInsertHorizontalGuideId, "Insert Horizontal"},
    {kAppInsertVerticalGuideId, "Insert Vertical", true},
    {0, nullptr},
    {33078, "&Group Objects"},
    {0, "&Ungroup Objects"},
    {33370, "Ungroup back onto original object layers"},
    {33371, "Ungroup onto groups layer", true},
    {33132, "Break Text Block Into Lines"},
    {33077, "Con&vert To Curves"},
    {0, "&Join / Close Vectors ..."},
    {33091, "With a &Line"},
    {33092, "With a Smooth &Curve"},
    {33093, "Move End &Points", true},
    {0, "Boolean Operations"},
    {32861, "Weld Vectors"},
    {32862, "Subtract Vectors"},
    {32863, "Overlap of Vectors"},
    {32864, "Difference Vectors", true},
    {0, "Align Selected Objects"},
    {32949, "Center"},
    {32950, "Left"},
    {32945, "Right"},
    {32946, "Top"},
    {32947, "Bottom"},
    {32953, "Center Horizontally"},
    {32954, "Center Vertically", true},
    {0, nullptr},
    {33220, "Object Properties ..."},
};

// The short menu of one selected component picture.
constexpr AppMenuItem kComponentMenu[] = {
    {57643, "Und&o\tCtrl+Z"},
    {57644, "&Redo\tCtrl+Y"},
    {0, nullptr},
    {57635, "Cu&t\tCtrl+X"},
    {57634, "&Copy\tCtrl+C"},
    {57637, "&Paste\tCtrl+V"},
    {33061, "Delete\tDel"},
    {0, nullptr},
    {kAppMoveToFrontId, "Move to Front"},
    {kAppMoveToBackId, "Move To Back"},
    {0, nullptr},
    {kAppUngroupComponentId, "Ungroup Component"},
    {kDocCmdActivateComponent, "&Edit Component"},
    {kDocCmdBakeComponents, "&Bake Components"},
    {0, nullptr},
    {33220, "Object Properties ..."},
};
// Added to the selection menu when a component picture and one other object are selected.
constexpr AppMenuItem kSplitItem = {kDocCmdSplitComponent, "&Split the selected component using a vector"};
// Posted in place of kAppUngroupComponentId, so ungrouping from the component menu is the same
// command as the first ungroup item above.
constexpr int kUngroupToOriginalLayersId = 33370;

// The selection's component pictures and other objects; false when a picture shows none.
bool CountComponents(const TolvaneCadDoc& document, int& components, int& others) {
    std::vector<GUID> ids;
    const bool bound = document.GetModelManager().GetSelectedPreviewComponents(ids, &others);
    components = int(ids.size());
    // The count of pictures is written even when this is false, so callers test the result before
    // they use it.
    return bound;
}

// True when exactly one picture and nothing else is selected and its node is a cmGroupNode. The
// size test stands before ids.front(), which needs a non-empty vector, and a null node simply
// fails the cast.
bool IsOneComponentGroup(const TolvaneCadDoc& document) {
    std::vector<GUID> ids;
    int others = 0;
    const TolvaneModelManager& models = document.GetModelManager();
    return models.GetSelectedPreviewComponents(ids, &others) && ids.size() == 1 && others == 0 &&
           dynamic_cast<const cmGroupNode*>(models.FindNode(ids.front())) != nullptr;
}

// Walks the table once, with `target` as the menu being filled: a popup entry points it at a new
// popup, and endPopup points it back at `menu`.
void AddItems(const AppSelectionMenuHost& app, const TolvaneCadDoc& document, QMenu& menu,
              std::span<const AppMenuItem> items) {
    QMenu* target = &menu;
    for (const AppMenuItem& item : items) {
        // Comes before the popup test, which looks at the id alone and would take the null text
        // for a title.
        if (item.id == 0 && !item.text) {
            target->addSeparator();
            continue;
        }
        if (item.id == 0) {
            target = menu.addMenu(QString::fromLatin1(item.text));
            continue;
        }
        QAction* action = target->addAction(QString::fromLatin1(item.text));
        action->setData(item.id);
        // AppRunSelectionMenu handles or translates these ids itself, so the router is not asked
        // about them and they stay enabled.
        const bool ownItem = item.id == kAppInsertHorizontalGuideId || item.id == kAppInsertVerticalGuideId ||
                             item.id == kAppNodeEditModeId || item.id == kAppMoveToFrontId ||
                             item.id == kAppMoveToBackId;
        // Posted later under another id, so its state is worked out from the selection and not
        // from the router.
        if (item.id == kAppUngroupComponentId)
            action->setEnabled(IsOneComponentGroup(document));
        else
            action->setEnabled(ownItem || app.router.Update(item.id).enabled);
        // Tested after the item is added, so the flagged item is still inside its popup.
        if (item.endPopup)
            target = &menu;
    }
}

// Text gives a null string for an unknown id and an empty one for an entry without text; isEmpty
// covers both.
QString LayerMenuTitle(const AppSelectionMenuHost& app, unsigned id, const char* fallback) {
    const QString text = app.strings.Text(id);
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// An item's id is `firstId` plus the layer's index among the user layers: from 437, the third
// layer gets 439. Choosing turns the id back into an index, so the layer order must not change
// while the menu is open.
void AddLayerMenu(QMenu& menu, const QString& title, int firstId, int newLayerId, TolvaneCadDoc& document) {
    QMenu* popup = menu.addMenu(title);
    gxCadLayerManager& layers = *document.GetLayerManager();
    UUID shared{};
    // `shared` counts only when this is true; a selection without one common layer ticks no item.
    const bool oneLayer = document.Selection().GetCommonLayerId(shared);
    // With 250 layers the first 200 are listed. A 201st would get an id outside the range
    // AppRunSelectionMenu tests for, and choosing it would post that id as a command.
    const int count = std::min(layers.GetNumUserLayers(), kAppLayerMenuLimit);
    for (int n = 0; n < count; ++n) {
        const gxCadLayer* layer = layers.GetUserLayer(n);
        QAction* action = popup->addAction(layer->GetName());
        action->setData(firstId + n);
        action->setCheckable(true);
        action->setChecked(oneLayer && layer->GetId() == shared);
        action->setEnabled(!document.Selection().IsEmpty());
    }
    popup->addSeparator();
    QAction* fresh = popup->addAction(QStringLiteral("New Layer ..."));
    fresh->setData(newLayerId);
    fresh->setEnabled(!document.Selection().IsEmpty());
}
} // namespace

std::span<const AppMenuItem> AppSelectionMenuItems() {
    return kSelectionMenu;
}

std::span<const AppMenuItem> AppComponentMenuItems() {
    return kComponentMenu;
}

void AppBuildSelectionMenu(const AppSelectionMenuHost& app, TolvaneCadDoc& document, QMenu& menu) {
    int components = 0;
    int others = 0;
    const bool bound = CountComponents(document, components, others);
    // When CountComponents answers false the full table is used, whatever the counts are.
    if (bound && components == 1 && others == 0) {
        AddItems(app, document, menu, kComponentMenu);
    } else {
        AddItems(app, document, menu, kSelectionMenu);
        // Only the number of other objects is tested here; the router's update of the split
        // command decides whether the item is enabled.
        if (bound && components == 1 && others == 1) {
            menu.addSeparator();
            AddItems(app, document, menu, std::span(&kSplitItem, 1));
        }
    }
    menu.addSeparator();
    AddLayerMenu(menu, LayerMenuTitle(app, kCopyToLayerStringId, "Copy to Layer"), kAppCopyToLayerFirstId,
                 kAppCopyToNewLayerId, document);
    AddLayerMenu(menu, LayerMenuTitle(app, kMoveToLayerStringId, "Move to Layer"), kAppMoveToLayerFirstId,
                 kAppMoveToNewLayerId, document);
}

// Returns the id the menu gave, even where another command was posted for it or where a null
// `view` or frame meant that nothing was done.
int AppRunSelectionMenu(const AppSelectionMenuHost& app, TolvaneCadDoc& document,
                        const QPoint& screenPosition, gxCadView* view, const QPoint& pixel) {
    QMenu menu;
    AppBuildSelectionMenu(app, document, menu);
    const int chosen =
        utGetUiHooks().TrackPopupMenu(&menu, screenPosition + QPoint(kMenuOffsetPixels, kMenuOffsetPixels));
    gxCadLayerManager& layers = *document.GetLayerManager();
    // Undoes the `firstId + n` of AddLayerMenu: 668 gives user layer 2, the third in the popup.
    // Copy ids run from 666 to 865 and move ids from 437 to 636, so the ranges do not meet; a
    // changed base or limit must keep them apart from each other and from the command ids.
    if (chosen >= kAppCopyToLayerFirstId && chosen < kAppCopyToLayerFirstId + kAppLayerMenuLimit) {
        document.CopySelectionToLayer(layers.GetUserLayer(chosen - kAppCopyToLayerFirstId));
    } else if (chosen >= kAppMoveToLayerFirstId && chosen < kAppMoveToLayerFirstId + kAppLayerMenuLimit) {
        document.MoveSelectionToLayer(layers.GetUserLayer(chosen - kAppMoveToLayerFirstId));
    } else if (chosen == kAppCopyToNewLayerId || chosen == kAppMoveToNewLayerId) {
        // Without a layer from the dialog the selection is left as it is.
        if (gxCadLayer* layer = uiRunNewLayerDialog(document, app.frame)) {
            if (chosen == kAppCopyToNewLayerId)
                document.CopySelectionToLayer(layer);
            else
                document.MoveSelectionToLayer(layer);
        }
    } else if (chosen == kAppMoveToFrontId || chosen == kAppMoveToBackId) {
        // The argument is true for the back and false for the front.
        document.ReorderSelectedObject(chosen == kAppMoveToBackId);
    } else if (chosen == kAppInsertHorizontalGuideId || chosen == kAppInsertVerticalGuideId) {
        if (view) {
            // Uses the clicked pixel and not the menu's shifted position, so the guide is asked
            // for where the user clicked.
            const gePoint2 point = view->ScreenToWorld(pixel.x(), pixel.y());
            if (chosen == kAppInsertHorizontalGuideId)
                document.AddHorizontalGuide(view, point);
            else
                document.AddVerticalGuide(view, point);
        }
    } else if (chosen == kAppUngroupComponentId) {
        if (MainFrame* frame = app.frame)
            frame->PostCommand(kUngroupToOriginalLayersId);
    } else if (chosen == kAppNodeEditModeId) {
        // Posted as the toggle command, not under the id the menu item carries.
        if (MainFrame* frame = app.frame)
            frame->PostCommand(kGxCmdToggleNodeEditing);
    } else if (chosen != 0) {
        // Table commands such as Cut or Weld go on unchanged; 0, nothing chosen, posts nothing.
        if (MainFrame* frame = app.frame)
            frame->PostCommand(chosen);
    }
    return chosen;
}
