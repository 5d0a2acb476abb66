/*
 * Offers six mirror buttons and a copy check box, and passes a click to the document as a mirror
 * of the current selection. One table drives the creation, wiring and enabling of the buttons.
 * UpdateControls works out the enabled state afresh from the selection, and it runs at start-up,
 * on Refresh and after a click.
 */
#include "forms/drawing/MirrorForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "cad/gxCadToolpathOutline.h"
#include "cad/gxSelectionList.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
struct MirrorButton {
    int id;
    gxMirrorKind kind;
    const char* text;
};
// The order here is the order on screen, two buttons to a row. Six entries fill rows 0 to 2; a
// seventh would have cell / 2 = 3 and land on the check box's row.
constexpr MirrorButton kButtons[] = {
    {kMirrorLeft, gxMirrorKind::Left, "Left"},
    {kMirrorRight, gxMirrorKind::Right, "Right"},
    {kMirrorTop, gxMirrorKind::Top, "Top"},
    {kMirrorBottom, gxMirrorKind::Bottom, "Bottom"},
    {kMirrorFlipHorizontal, gxMirrorKind::FlipHorizontal, "Flip Horizontal"},
    {kMirrorFlipVertical, gxMirrorKind::FlipVertical, "FlipVertical"},
};

// One outline among many objects is enough. A null list counts as holding none.
bool HoldsToolpathOutline(const gxSelectionList* list) {
    if (list)
        for (const gxCadObject* object : list->Objects())
            if (dynamic_cast<const gxCadToolpathOutline*>(object))
                return true;
    return false;
}
} // namespace

// The counter is static, so all forms of this class share it, and the reference lets the caller
// change it.
int& MirrorForm::ReentryCount() {
    static int count = 0;
    return count;
}

MirrorForm::MirrorForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiSelectionTransformForm(host, document, false) {}

void MirrorForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    int cell = 0;
    for (const MirrorButton& button : kButtons) {
        auto* push = Add(button.id, new QPushButton(QString::fromUtf8(button.text), this));
        grid->addWidget(push, cell / 2, cell % 2);
        ++cell;
        // The kind is copied into the lambda, because the loop variable is gone when the click
        // comes.
        connect(push, &QPushButton::clicked, this, [this, kind = button.kind] { OnMirrorButton(int(kind)); });
    }
    grid->addWidget(Add(kMirrorCopy, new QCheckBox(QStringLiteral("Create a mirrored copy"), this)), 3, 0, 1,
                    2);
    body->addLayout(grid);
    AddButtons(body, nullptr);
}

bool MirrorForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    Item<QCheckBox>(kMirrorCopy)->setChecked(false);
    UpdateControls();
    return true;
}

bool MirrorForm::UpdateControls() {
    const bool enable = HasSelection();
    for (const MirrorButton& button : kButtons)
        GetDlgItem(button.id)->setEnabled(enable);
    // A selection that holds a toolpath outline can still be mirrored from here, but the copy
    // option is greyed out.
    GetDlgItem(kMirrorCopy)->setEnabled(enable && !HoldsToolpathOutline(GetSelectionList()));
    return true;
}

void MirrorForm::Refresh(bool) {
    UpdateControls();
}

void MirrorForm::OnMirrorButton(int kind) {
    if (!Document())
        return;
    TolvaneMirrorOptions options;
    options.copy = Item<QCheckBox>(kMirrorCopy)->isChecked() ||
                   QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    options.watched = GetSelectionList();
    Document()->MirrorSelection(gxMirrorKind(kind), options);
    UpdateControls();
}
