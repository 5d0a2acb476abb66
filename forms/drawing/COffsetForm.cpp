#include "forms/drawing/COffsetForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcOffsetVectors.h"
#include "geometry/zdContourGroup.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utMessageBox.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kNoVectorsSelectedId = 102;

QString OffsetSection() {
    return QString::fromLatin1(kOffsetSection);
}
} // namespace

COffsetSettings& COffsetForm::Settings() {
    static COffsetSettings settings;
    return settings;
}

COffsetForm::COffsetForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    LoadSettings();
    Host().AddFormAccelerators(*this);
}

void COffsetForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    auto* sides = new QButtonGroup(this);
    auto* outwards = Add(kOffsetOutwards, new QRadioButton(QStringLiteral("Outwards / Right"), this));
    auto* inwards = Add(kOffsetInwards, new QRadioButton(QStringLiteral("Inwards / Left"), this));
    sides->addButton(outwards);
    sides->addButton(inwards);
    grid->addWidget(outwards, 0, 0, 1, 3);
    grid->addWidget(inwards, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Distance:"), this), 2, 0);
    grid->addWidget(Add(kOffsetDistance, new CCalcEdit(this)), 2, 1);
    grid->addWidget(Add(kOffsetUnits, new QLabel(this)), 2, 2);
    grid->addWidget(
        Add(kOffsetSharpCorners, new QCheckBox(QStringLiteral("Create sharp offset corners"), this)), 3, 0, 1,
        3);
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* offset = Add(kOffsetApply, new utTaskPanelButton(QStringLiteral("Offset"), this));
    auto* close = Add(kOffsetClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(offset);
    buttons->addWidget(close);
    body->addLayout(buttons);
    connect(offset, &QPushButton::clicked, this, [this] { OnOffset(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseShownAlone(); });
}

bool COffsetForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    if (m_document)
        m_document->ActivateSelectTool(false, false);
    Item<QLabel>(kOffsetUnits)
        ->setText(!m_document || m_document->IsJobInMM() ? QStringLiteral("mm") : QStringLiteral("inches"));
    UpdateData(false);
    return true;
}

void COffsetForm::DoDataExchange(bool save) {
    COffsetSettings& s = Settings();
    const bool inMM = !m_document || m_document->IsJobInMM();
    if (!save) {
        Item<QRadioButton>(s.mode == 0 ? kOffsetOutwards : kOffsetInwards)->setChecked(true);
        utSetEditDouble(Item<QLineEdit>(kOffsetDistance), s.distance, inMM, -1);
        Item<QCheckBox>(kOffsetSharpCorners)->setChecked(m_sharpCorners);
        return;
    }
    s.mode = Item<QRadioButton>(kOffsetInwards)->isChecked() ? 1 : 0;
    s.distance = std::fabs(utGetEditDouble(Item<QLineEdit>(kOffsetDistance)));
    m_sharpCorners = Item<QCheckBox>(kOffsetSharpCorners)->isChecked();
}

void COffsetForm::OnOffset() {
    UpdateData(true);
    const COffsetSettings& s = Settings();
    if (s.distance == 0.0 || !m_document) {
        utBeep(kNoDocumentBeepHz, kNoDocumentBeepMs);
        return;
    }
    zeEntityGroup selected(m_document, true);
    if (selected.GetCount() == 0) {
        utMessageBoxRes(kNoVectorsSelectedId, MB_OK);
        return;
    }
    TolvaneContourGroupOptions build;
    build.report = true;
    build.removeDuplicates = true;
    std::unique_ptr<zdContourGroup> source = m_document->BuildContourGroup(&selected, nullptr, build);
    if (!source)
        return;
    calcOffsetVectorsRequest request;
    request.distance = s.distance;
    request.outwards = s.mode == 0;
    request.sharpCorners = m_sharpCorners;
    request.inMM = m_document->IsJobInMM();
    std::unique_ptr<zdContourGroup> offsets = calcOffsetVectors(*source, request);
    if (!offsets) {
        utMessageBoxRes(kOffsetFailedId, MB_OK);
        return;
    }
    TolvaneAddContourOptions add;
    add.undoDescriptionId = kOffsetUndoId;
    m_document->AddContourGroup(std::move(offsets), add);
    m_document->RedrawDrawingView(true);
    SaveSettings();
}

void COffsetForm::LoadSettings() {
    COffsetSettings& s = Settings();
    s.mode = utGetProfileInt(OffsetSection(), QStringLiteral("OffsetMode"), s.mode) == 1 ? 1 : 0;
    s.distance = std::fabs(utGetProfileDouble(OffsetSection(), QStringLiteral("OffsetDistance"), s.distance));
    m_sharpCorners = utGetProfileInt(OffsetSection(), QStringLiteral("SharpOffsetCorners"), 0) != 0;
}

void COffsetForm::SaveSettings() const {
    const COffsetSettings& s = Settings();
    utWriteProfileInt(OffsetSection(), QStringLiteral("OffsetMode"), s.mode);
    utWriteProfileDouble(OffsetSection(), QStringLiteral("OffsetDistance"), s.distance);
    utWriteProfileInt(OffsetSection(), QStringLiteral("SharpOffsetCorners"), m_sharpCorners ? 1 : 0);
}
