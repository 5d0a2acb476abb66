/*
 * Runs the program options dialog on a copy of the settings. The constructor adds the restore
 * button and a line, then fills m_values from AppDefaults. FillGrid hands the grid pointers into
 * that copy, so edits land in m_values, and ShowProgramOptions calls SaveValues once the modal run
 * ends with IDOK. RestoreDefaults works on AppDefaults itself and then reads the copy anew. Labels
 * and descriptions come through Text, which tries the program's string table before the built-in
 * one.
 */
#include "util/gui/TolvaneOptions.h"

#include "util/AppDefaults.h"
#include "util/gui/utPropertyGrid.h"
#include "util/utAppServices.h"
#include "util/utUiHooks.h"

#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Dialog units follow the dialog font, so the window keeps its proportions to the text when the
// font changes.
constexpr int kWidthDlu = 303;
constexpr int kHeightDlu = 276;
// As a printf format this gives four decimals: 0.01 reads 0.0100, and anything below 0.00005 reads
// 0.0000.
const char* const kDoubleFormat = "%0.4f";

// The dialog's texts until the string table provides them.
struct DialogString {
    unsigned id;
    const char* text;
};
// Most rows take two neighbouring ids, label then description, such as 729 and 730. Ids 760, 762
// and 765 hold both in one string, parted by a newline, and must go through LabelAndDescription.
const DialogString kStrings[] = {
    {728, "Window Layout"},
    {729, "Save Tab Layout"},
    {730, "Save the layout and 'pinned' state of the command tabs"},
    {731, "Save Dialog Layout"},
    {732, "Save the size, position and visibility for dialogs such as the Layer Control and Toolpath Control "
          "dialogs"},
    {733, "Save View Layout"},
    {734, "Save the layout of the 2D and 3D views"},
    {735, "Display Splash Screen"},
    {736, "Display the splash screen while program is loading"},
    {737, "3D View Settings"},
    {738, "Toolpath Settings"},
    {739, "General Settings"},
    {740, "Use Shaded Background"},
    {741, "Use a gradient shaded background for 3D view"},
    {742, "Background Color"},
    {743, "Base color for the shaded background of the 3D view"},
    {744, "Gradient Background Color"},
    {745, "Bottom color of gradient shaded 3D view"},
    {746, "Draw Origin"},
    {747, "Draw origin on by default at startup"},
    {748, "Show Toolpath Operations With Preview"},
    {749, "When show toolpath preview form keep 'Toolpath Operations' section visible "},
    {750, "Auto Open 3D view"},
    {751, "Automatically swap to 3D view after calculating a toolpath"},
    {752, "2D Solid Preview Color"},
    {753, "Color to draw 2D solid previews with"},
    {754, "Create 2D Previews"},
    {755, "Create 2D previews of toolpaths in 2D view"},
    {756, "Toolpath Geometry Fixing Timeout"},
    {757, "Maximum time in seconds to spend trying to fix geometry problems when calculating toolpaths"},
    {760,
     "2D Toolpath Tolerance\nTolerance to apply to 2D toolpaths after calculating to reduce file size. This "
     "should only be changed if your machine supplier has recommended a value"},
    {762, "Gravix Toolpath Tolerance\nTolerance to apply to Gravix toolpaths after calculating to reduce "
          "file size. "
          "This should only be changed if your machine supplier has recommended a value"},
    {765, "Appearance\nThe look of the program's window: blue, light or dark"},
    {766, "Blue"},
    {767, "Light"},
    {768, "Dark"},
};

// A "label\ndescription" string split in two.
std::pair<QString, QString> LabelAndDescription(unsigned id) {
    // The split is at the first newline; later ones stay in the description. String 765 gives the
    // label "Appearance" and the description "The look of the program's window: blue, light or
    // dark". Without a newline the whole text is the label and the description is empty.
    const QString text = TolvaneOptions::Text(id);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    if (newline < 0)
        return {text, QString()};
    return {text.left(newline), text.mid(newline + 1)};
}
} // namespace

QString TolvaneOptions::Text(unsigned id) {
    const QString loaded = LoadAppString(id);
    // The test is for null, not empty: a string that was loaded but has no characters is returned
    // as it is, and the built-in table is not consulted.
    if (!loaded.isNull())
        return loaded;
    for (const DialogString& s : kStrings)
        if (s.id == id)
            return QString::fromLatin1(s.text);
    // An id in neither place gives a null string, which a grid row would take as a blank label.
    return QString();
}

TolvaneOptions::TolvaneOptions(QWidget* parent)
    : uiOptionsDialog(kTemplateId, QStringLiteral("Program Options"), parent) {
    m_restore = new QPushButton(QStringLiteral("Restore ALL Original Settings"), this);
    // The control ids serve as object names in decimal, "1025" here, so the widgets can be found
    // with findChild.
    m_restore->setObjectName(QString::number(kRestoreButtonId));
    // Qt makes push buttons in a dialog auto-default; without this, Enter could press the button
    // and reset every setting.
    m_restore->setAutoDefault(false);
    auto* line = new QFrame(this);
    line->setObjectName(QString::number(kLineId));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    ExtraLayout()->addWidget(m_restore, 0, Qt::AlignRight);
    ExtraLayout()->addWidget(line);
    connect(m_restore, &QPushButton::clicked, this, &TolvaneOptions::RestoreDefaults);
    SetSizeInDialogUnits(kWidthDlu, kHeightDlu);
    // The copy is filled before the constructor returns, so FillGrid finds real settings rather
    // than the defaults of Values.
    LoadValues();
}

void TolvaneOptions::LoadValues() {
    // Each member is overwritten, so edits not yet saved are lost when this runs again.
    Values& v = m_values;
    v.windowPreserveTabLayout = AppDefaults::GetWindowPreserveTabLayout();
    v.windowPreserveDialogLayout = AppDefaults::GetWindowPreserveDialogLayout();
    v.windowPreserveViewLayout = AppDefaults::GetWindowPreserveViewLayout();
    v.windowShowSplashScreen = AppDefaults::GetWindowShowSplashScreen();
    v.useShadedBackground = AppDefaults::Get3dViewUseShadedBackground();
    v.topColour = AppDefaults::Get3dViewTopShadedBackgroundColour();
    v.bottomColour = AppDefaults::Get3dViewBottomShadedBackgroundColour();
    v.drawOrigin = AppDefaults::Get3dViewDrawOrigin();
    v.toolpathOpsVisibleWithPreview = AppDefaults::GetToolpathOpsVisibleWithPreview();
    v.swapTo3dWhenCalcToolpath = AppDefaults::GetSwapTo3dWhenCalcToolpath();
    v.previewSolidColour = AppDefaults::Get2dToolpathPreviewSolidColour();
    v.create2dToolpathPreviews = AppDefaults::GetCreate2dToolpathPreviews();
    v.geometryFixingTimeout = AppDefaults::GetToolpathGeometryFixingTimeout();
    v.tolerance2d = AppDefaults::GetDefault2dTolerance();
    // This tolerance has no row in FillGrid; it only travels through the copy and is written back
    // by SaveValues. A new setting needs a line here, one in SaveValues and, to be editable, a row
    // in the grid.
    v.tolerance3d = AppDefaults::GetDefault3dTolerance();
    v.toleranceGravix = AppDefaults::GetDefaultGravixTolerance();
    v.appearance = AppDefaults::GetAppearance();
}

void TolvaneOptions::SaveValues() {
    // Every value is written, changed or not; nothing is compared with the stored setting first.
    const Values& v = m_values;
    AppDefaults::SetWindowPreserveTabLayout(v.windowPreserveTabLayout);
    AppDefaults::SetWindowPreserveDialogLayout(v.windowPreserveDialogLayout);
    AppDefaults::SetWindowPreserveViewLayout(v.windowPreserveViewLayout);
    AppDefaults::SetWindowShowSplashScreen(v.windowShowSplashScreen);
    AppDefaults::Set3dViewUseShadedBackground(v.useShadedBackground);
    AppDefaults::Set3dViewTopShadedBackgroundColour(v.topColour);
    AppDefaults::Set3dViewBottomShadedBackgroundColour(v.bottomColour);
    AppDefaults::Set3dViewDrawOrigin(v.drawOrigin);
    AppDefaults::SetSwapTo3dWhenCalcToolpath(v.swapTo3dWhenCalcToolpath);
    AppDefaults::SetCreate2dToolpathPreviews(v.create2dToolpathPreviews);
    AppDefaults::Set2dToolpathPreviewSolidColour(v.previewSolidColour);
    AppDefaults::SetToolpathOpsVisibleWithPreview(v.toolpathOpsVisibleWithPreview);
    AppDefaults::SetToolpathGeometryFixingTimeout(v.geometryFixingTimeout);
    AppDefaults::SetDefault2dTolerance(v.tolerance2d);
    AppDefaults::SetDefault3dTolerance(v.tolerance3d);
    AppDefaults::SetDefaultGravixTolerance(v.toleranceGravix);
    AppDefaults::SetAppearance(v.appearance);
    // The redraws come after the last setter, so that views reading the settings while they
    // repaint find the complete new set.
    RedrawApp3dView();
    UpdateAppDocumentViews();
}

void TolvaneOptions::RestoreDefaults() {
    // The order matters: the settings are reset first, then the copy is read from them, then the
    // grid redraws from the copy. Loading earlier would bring the old values back into the grid,
    // and a later OK would save them again.
    AppDefaults::RestoreDefaults();
    LoadValues();
    Grid()->Refresh();
}

void TolvaneOptions::FillGrid(utPropertyGrid* grid) {
    // The rows keep addresses of m_values members, so LoadValues must fill this same struct in
    // place. The variable types must also fit the row kind: int for colours, numbers and choices,
    // double for tolerances.
    Values& v = m_values;
    QTreeWidgetItem* layout = grid->AddCategory(Text(728));
    grid->AddBool(layout, Text(729), Text(730), &v.windowPreserveTabLayout);
    grid->AddBool(layout, Text(731), Text(732), &v.windowPreserveDialogLayout);
    grid->AddBool(layout, Text(733), Text(734), &v.windowPreserveViewLayout);
    grid->AddBool(layout, Text(735), Text(736), &v.windowShowSplashScreen);

    QTreeWidgetItem* view = grid->AddCategory(Text(737));
    grid->AddBool(view, Text(740), Text(741), &v.useShadedBackground);
    grid->AddColour(view, Text(742), Text(743), &v.topColour);
    grid->AddColour(view, Text(744), Text(745), &v.bottomColour);
    grid->AddBool(view, Text(746), Text(747), &v.drawOrigin);

    QTreeWidgetItem* toolpaths = grid->AddCategory(Text(738));
    grid->AddBool(toolpaths, Text(748), Text(749), &v.toolpathOpsVisibleWithPreview);
    grid->AddBool(toolpaths, Text(750), Text(751), &v.swapTo3dWhenCalcToolpath);
    grid->AddColour(toolpaths, Text(752), Text(753), &v.previewSolidColour);
    grid->AddBool(toolpaths, Text(754), Text(755), &v.create2dToolpathPreviews);
    grid->AddNumber(toolpaths, Text(756), Text(757), &v.geometryFixingTimeout);
    // One string carries both texts here, so it is split before the row is added.
    const auto [label2d, description2d] = LabelAndDescription(760);
    grid->AddDouble(toolpaths, label2d, description2d, &v.tolerance2d, QString::fromLatin1(kDoubleFormat));
    const auto [labelGravix, descriptionGravix] = LabelAndDescription(762);
    grid->AddDouble(toolpaths, labelGravix, descriptionGravix, &v.toleranceGravix,
                    QString::fromLatin1(kDoubleFormat));

    QTreeWidgetItem* general = grid->AddCategory(Text(739));
    const auto [labelLook, descriptionLook] = LabelAndDescription(765);
    grid->AddChoice(general, labelLook, descriptionLook, &v.appearance, {Text(766), Text(767), Text(768)});
}

int TolvaneOptions::ShowProgramOptions(QWidget* parent) {
    TolvaneOptions dialog(parent);
    // This runs on the finished object, so virtual calls made from it reach this class's
    // overrides, such as FillGrid.
    dialog.InitDialog();
    // The dialog is a local object: with any result but IDOK, the edited copy goes away with it
    // unsaved.
    const int result = utGetUiHooks().DoModal(&dialog);
    // Cancel, Escape and the close box leave the options as they were.
    if (result == IDOK)
        dialog.SaveValues();
    return result;
}
