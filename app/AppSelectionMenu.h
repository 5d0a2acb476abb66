#pragma once
// The select tool's right-click menu of the selection: the Edit, selection and vector-editing
// commands as a table of command ids (a short menu of component commands when one component
// picture is selected; Split added when a picture and one vector are), then "Copy to Layer" and
// "Move to Layer" popups of the drawing layers.  Items are enabled by the commands' own update handlers; a
// chosen command is posted to the main window like a menu command, a chosen layer copies or moves the
// selection.
#include <QPoint>
#include <span>

class AppStringTable;
class CommandRouter;
class MainFrame;
class TolvaneCadDoc;
class QMenu;
class gxCadView;

// One entry of the menu table: a command, a separator (id 0, no text) or a popup's items
// (id 0 with a text, the items following until an entry with `endPopup`).
struct AppMenuItem {
    int id;
    const char* text;
    bool endPopup = false;
};

// Command ids of the layer popups: the n-th drawing layer is first + n.
inline constexpr int kAppCopyToLayerFirstId = 666;
inline constexpr int kAppMoveToLayerFirstId = 437;
inline constexpr int kAppLayerMenuLimit = 200; // layers listed in a popup
// "New Layer ..." at the end of each popup: the selection goes to a layer made for it.
inline constexpr int kAppCopyToNewLayerId = 33372;
inline constexpr int kAppMoveToNewLayerId = 33131;
inline constexpr int kAppSelectionMenuId = 221;

// Menu items that act at the clicked point or toggle node editing.
inline constexpr int kAppNodeEditModeId = 33098;
inline constexpr int kAppInsertHorizontalGuideId = 33148;
inline constexpr int kAppInsertVerticalGuideId = 33149;
// Ungroups the selected component group (greyed for any other selection).
inline constexpr int kAppUngroupComponentId = 33235;
// The selected picture drawn last or first of its layer.
inline constexpr int kAppMoveToFrontId = 33226;
inline constexpr int kAppMoveToBackId = 33225;

// The table of menu 221.
std::span<const AppMenuItem> AppSelectionMenuItems();
// The table of the one-component menu.
std::span<const AppMenuItem> AppComponentMenuItems();

// What the menu needs of the application: the commands' state, the texts, and the window that
// owns the new-layer dialog and takes the commands chosen (null: none).
struct AppSelectionMenuHost {
    CommandRouter& router;
    const AppStringTable& strings;
    MainFrame* frame = nullptr;
};

// Builds the menu (its actions carry their command ids as data) for the document's state.
void AppBuildSelectionMenu(const AppSelectionMenuHost& app, TolvaneCadDoc& document, QMenu& menu);
// Shows the menu at the screen position through the modal seam and carries out the choice;
// `view` (may be null) and `pixel` say where the click was, for the guide items.  The id
// chosen, 0 for none.
int AppRunSelectionMenu(const AppSelectionMenuHost& app, TolvaneCadDoc& document,
                        const QPoint& screenPosition, gxCadView* view = nullptr,
                        const QPoint& pixel = QPoint());
