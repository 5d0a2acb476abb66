/*
 * Keeps the window's menus, main toolbar and toolbox groups as plain data, so that a command is
 * placed by editing a row and not by writing code. A command appears only as its number, and the
 * same number may stand in a menu, a toolbar and a group row. In these lists 0 is no command but a
 * break between neighbours. The functions at the end hand out views of, or pointers and references
 * to, data that lives until the program ends, so callers neither copy nor free it.
 */
#include "app/MainFrameTables.h"

#include <map>

namespace {
// A row with 0 and no text is a break between blocks. The letter after & is the access key:
// "P&rint Setup..." takes r, which leaves P to "&Print...".
constexpr MenuEntry kFileMenu[] = {
    {57600, "&New"},
    {57601, "&Open..."},
    {57602, "&Close"},
    {57603, "&Save"},
    {57604, "Save &As..."},
    {0, nullptr},
    {32849, "&Import Vectors ..."},
    {33125, "Import Bitmap ..."},
    {33374, "Import Lumenetcher or Dimex Toolpaths ..."},
    {33088, "Selected Vectors to &EPS"},
    {33106, "Selected Vectors to &AI"},
    {33089, "Selected Vectors to &DXF"},
    {33246, "Export model as a grayscale bitmap"},
    {0, nullptr},
    {57607, "&Print..."},
    {57609, "Print Pre&view"},
    {57606, "P&rint Setup..."},
    {0, nullptr},
    {57665, "E&xit"},
};
// Each aligns the selection on its last selected object.
constexpr MenuEntry kAlignMenu[] = {
    {32949, "&Center"},
    {32950, "&Left"},
    {32945, "&Right"},
    {32946, "&Top"},
    {32947, "&Bottom"},
    {32953, "Center &Horizontally"},
    {32954, "Center &Vertically"},
};
// The row with 0, a text and a third value opens the align submenu, so 0 alone does not mark a
// break here: the text must be null too. kAlignMenu has to be defined above this table.
constexpr MenuEntry kEditMenu[] = {
    {57643, "&Undo"},
    {57644, "&Redo"},
    {0, nullptr},
    {57635, "Cu&t"},
    {57634, "&Copy"},
    {57637, "&Paste"},
    {33061, "&Delete"},
    {0, nullptr},
    {57642, "Select &All"},
    {0, "Align Selected &Objects", kAlignMenu},
    {0, nullptr},
    {32937, "Job &Size and Position"},
    {33151, "Snap Options"},
    {33251, "Options"},
    {33255, "Notes"},
};
// The Appearance submenu is not listed here, because MainFrame::AddAppearanceMenu appends it,
// after a separator, at run time.
constexpr MenuEntry kViewMenu[] = {
    {32918, "Display 2D View"},
    {32917, "Display 3D View"},
    {32991, "Refresh 2D View"},
    {0, nullptr},
    {32800, "Zoom to Drawing"},
    {32974, "Show Drawing Tab"},
    {32915, "Show Toolpaths Tab"},
    {33259, "Display Layer Dialog"},
    {33048, "Zoom Machine Bed"},
    {33202, "Draw Material Block"},
    {0, nullptr},
    {33159, "Guides Visible"},
    {33160, "Delete All Guides"},
};
// Components: editing one, splitting and baking them, the simulated cut as one, their outlines.
constexpr MenuEntry kModelMenu[] = {
    {33390, "&Edit Component"},
    {33391, "&Finish Editing Component"},
    {33341, "&Split the selected component using a vector"},
    {33332, "&Bake Components"},
    {33219, "Toggle display of working model 2d preview"},
    {0, nullptr},
    {33247, "Create a component from the current toolpath preview"},
    {33355, "Create vector boundary from selected components"},
    {0, nullptr},
    {33385, "&Volume"},
};
constexpr MenuEntry kToolpathMenu[] = {
    {32904, "Setup Material "},
    {0, nullptr},
    {32896, "Profile Toolpath"},
    {33029, "Pocket Toolpath"},
    {33067, "Drilling Toolpath"},
    {33137, "Quick Engrave"},
    {32894, "Gravix Toolpath"},
    {33243, "Fluting"},
    {33059, "Texture Toolpath"},
    {33241, "Bevel Carve"},
    {33239, "Inlays"},
    {33213, "Rough Machine"},
    {33203, "Finish Machine"},
    {0, nullptr},
    {32900, "Edit Toolpath"},
    {33064, "Copy Toolpath"},
    {32898, "Delete Toolpath"},
    {33129, "Recalculate All Toolpaths"},
    {0, nullptr},
    {33031, "Tool Database"},
    {32913, "Simulate Toolpaths"},
    {32999, "Standard Quality"},
    {33000, "High Quality"},
    {33001, "Best Quality"},
    {32890, "Display Simulation Time"},
    {32892, "Update simulation every retract"},
    {33163, "Auto Open 3D View"},
    {32957, "Toolpath Timing"},
    {32902, "Save Toolpath"},
};
constexpr MenuEntry kWindowMenu[] = {
    {57650, "Cascade Windows"},
    {57651, "Tile Windows Horizontal"},
    {57652, "Tile Windows Vertical"},
    {57649, "Arrange Icons"},
    {0, nullptr},
    {33250, "Load Default Layout"},
};
constexpr MenuEntry kHelpMenu[] = {
    {57670, "Help Contents"},
    {33601, "Post Processor Editing Guide"},
    {33042, "What's New"},
    {0, nullptr},
    {33022, "View the Gravix Pro Online FAQ ..."},
    {33023, "Visit the Gravix Pro User Forum ..."},
    {33041, "Download Support Materials ..."},
    {33389, "Check for Updates"},
    {0, nullptr},
    {33600, "Open Application Data Folder ..."},
    {0, nullptr},
    {57664, "&About Gravix Pro..."},
};

// MainFrame::AddAppearanceMenu finds its menu by comparing the caption with "&View", ampersand
// included. If the caption changes here alone, that search fails and the Appearance submenu is
// silently left out.
constexpr MenuTable kMenus[] = {
    {"&File", kFileMenu},          {"&Edit", kEditMenu},     {"&View", kViewMenu}, {"&Model", kModelMenu},
    {"&Toolpaths", kToolpathMenu}, {"&Window", kWindowMenu}, {"&Help", kHelpMenu},
};

// Thirteen entries give ten commands in blocks of three, three, two and two, since each 0 is a
// break.
constexpr int kMainToolbar[] = {57600, 57601, 57603, 0, 57635, 57634, 57637,
                                0,     57643, 57644, 0, 32974, 32915};

// Toolbar tables: the commands each toolbar resource holds.
const std::map<int, std::vector<int>>& Toolbars() {
    // Built on the first call and constant afterwards, so pointers to its vectors stay valid.
    // Unlike the main toolbar and the group rows, these lists hold no 0.
    static const std::map<int, std::vector<int>> toolbars = {
        {128, {57600, 57601, 57603, 32849, 33125, 32937, 57635, 57634, 57637, 57643, 57644}},
        {140, {32795, 32798, 32800, 32958, 57652, 57651}},
        {202, {32915, 32904, 32896, 33029, 33067, 33137, 32894, 33243, 33059, 33241, 33239, 32900, 33064,
               32898, 33129, 33031, 33361, 33359, 33360, 33354, 32913, 32957, 32902, 33213, 33203}},
        {156, {32787, 32829, 32827, 32826, 32848, 32828, 33155, 32831, 33055, 33077, 33134, 33130,
               33126, 33078, 33370, 33127, 33265, 33133, 33144, 33172, 33161, 33221, 32994}},
        {226, {33058, 32923, 32924, 33142, 32925, 32926, 32927, 32928, 33252}},
        {177, {32867, 32861, 32862, 32863}},
        {350, {33091, 33092, 33093}},
        {261, {32948, 33101, 33102, 32949, 32950, 32945, 32946, 32947, 32953, 32954}},
        {242, {32974}},
    };
    return toolbars;
}
} // namespace

std::span<const MenuTable> MainMenuTables() {
    return kMenus;
}

// The span includes the zeros, so a caller must handle them before treating an entry as a command.
std::span<const int> MainToolbarCommands() {
    return kMainToolbar;
}

// Returns null for an unknown number, which callers must check: 242 gives a list with the single
// command 32974, while 243 gives null.
const std::vector<int>* FindToolbarTable(int toolbarId) {
    const auto it = Toolbars().find(toolbarId);
    return it == Toolbars().end() ? nullptr : &it->second;
}

// Each row names a toolbar, a group and the commands taken from that toolbar; every command other
// than 0 is also in that toolbar's table above. A group may need several rows, because its
// commands come from different toolbars and their order matters: group 133 runs over nine rows
// that switch between toolbars 226, 156, 177 and 350. The 0 that starts the second row separates
// 33125 from 32937 within group 130.
const std::vector<GroupRow>& DrawingGroupRows() {
    static const std::vector<GroupRow> rows = {
        {128, 130, {57600, 57601, 57603, 32849, 33125}},
        {128, 130, {0, 32937, 57635, 57634, 57637, 57643, 57644}},
        {140, 131, {32795, 32798, 32800, 32958, 57652, 57651}},
        {202, 131, {32915}},
        {156, 132, {32787, 32829, 32827, 32826, 32848, 32828, 33155, 32831, 33055}},
        {226, 132, {33058}},
        {156, 132, {33077}},
        {156, 132, {33134, 33130, 33126}},
        {226, 133, {32923, 32924, 33142}},
        {156, 133, {33078, 33370, 33127, 33265}},
        {226, 133, {32925, 32926, 32927, 32928}},
        {156, 133, {33133, 33144, 33172}},
        {177, 133, {32867, 32861, 32862, 32863}},
        {156, 133, {33161, 33221}},
        {226, 133, {33252}},
        {156, 133, {32994}},
        {350, 133, {33091, 33092, 33093}},
        {261, 375, {32948, 33101, 33102, 0, 32949, 32950, 32945, 32946, 32947, 32953, 32954}},
    };
    return rows;
}

// The order is that of the row, not of the toolbar table: 33213 and 33203 close table 202 but here
// come right after 33239. Command 32915 of that table is left out, as it stands in the drawing
// rows; in its place 32974 comes from toolbar 242 into the same group 135.
const std::vector<GroupRow>& ToolpathGroupRows() {
    static const std::vector<GroupRow> rows = {
        {202, 135, {32904, 32896, 33029, 33067, 33137, 0,     32894, 33243, 33059, 33241,
                    33239, 0,     33213, 33203, 0,     32900, 33064, 32898, 33129, 0,
                    33031, 33361, 33359, 33360, 33354, 0,     32913, 32957, 32902}},
        {242, 135, {32974}},
    };
    return rows;
}
