#include "forms/drawing/CCircleForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxNewShape.h"
#include "cad/gxSelectionList.h"
#include "cad/gxShapeBuilders.h"
#include "cad/gxShapeRecognisers.h"
#include "calc/calcTransformForms.h"
#include "util/gui/CBoldCtrl.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utProfile.h"
#include "util/utUiHooks.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kCircleBeepHz = 2000;
constexpr int kCircleBeepMs = 250;

QString CircleSection() {
    return QString::fromLatin1(kCircleSection);
}
} // namespace

int& CCircleForm::UseDiameter() {
    static int useDiameter = 0;
    return useDiameter;
}

CCircleForm::CCircleForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    LoadSettings();
    if (m_document) {
        m_document->ActivateSelectTool(true, false);
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

CCircleForm::~CCircleForm() {
    Detach();
}

bool CCircleForm::JobInMM() const {
    return !m_document || m_document->IsJobInMM();
}

void CCircleForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    grid->addWidget(Add(1095, new CBoldCtrl<QLabel>(QStringLiteral("Center Point"), this)), 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("X:"), this), 1, 0);
    grid->addWidget(Add(kCircleCentreX, new CCalcEdit(this)), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y:"), this), 2, 0);
    grid->addWidget(Add(kCircleCentreY, new CCalcEdit(this)), 2, 1);
    auto* kinds = new QButtonGroup(this);
    auto* radius = Add(kCircleRadius, new CBoldCtrl<QRadioButton>(QStringLiteral("Radius"), this));
    auto* diameter = Add(kCircleDiameter, new CBoldCtrl<QRadioButton>(QStringLiteral("Diameter"), this));
    kinds->addButton(radius);
    kinds->addButton(diameter);
    grid->addWidget(radius, 3, 0, 1, 2);
    grid->addWidget(diameter, 3, 2);
    grid->addWidget(Add(kCircleSizeLabel, new QLabel(this)), 4, 0);
    grid->addWidget(Add(kCircleSize, new CCalcEdit(this)), 4, 1);
    grid->addWidget(Add(kCircleUnits, new QLabel(this)), 4, 2);
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* create = Add(kCircleCreate, new utTaskPanelButton(QStringLiteral("Create"), this));
    auto* close = Add(kCircleClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(create);
    buttons->addWidget(close);
    body->addLayout(buttons);

    connect(Item<QLineEdit>(kCircleSize), &QLineEdit::textChanged, this, [this] {
        const double size = utGetEditDouble(Item<QLineEdit>(kCircleSize));
        m_radius = UseDiameter() ? size / 2.0 : size;
        UpdateControls();
    });
    connect(radius, &QRadioButton::clicked, this, [this] {
        UseDiameter() = 0;
        ShowSize();
    });
    connect(diameter, &QRadioButton::clicked, this, [this] {
        UseDiameter() = 1;
        ShowSize();
    });
    connect(create, &QPushButton::clicked, this, [this] { Create(false); });
    connect(close, &QPushButton::clicked, this, [this] {
        Detach();
        CloseShownAlone();
    });
}

bool CCircleForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    Item<QLabel>(kCircleUnits)->setText(JobInMM() ? QStringLiteral("mm") : QStringLiteral("inches"));
    UpdateData(false);
    ShowSize();
    UpdateControls();
    if (m_document) {
        m_document->ActivateTool(QString::fromLatin1(kCircleToolName));
        geBox2 box;
        if (GetSelectedCircle(box)) {
            OnSelectionChanged();
        } else if (!m_document->GetSelectionList()->IsEmpty()) {
            m_document->ClearSelection();
            m_document->RedrawDrawingView(true);
        }
    }
    return true;
}

void CCircleForm::OnDestroy() {
    Detach();
    if (m_document && m_document->IsToolActive(QString::fromLatin1(kCircleToolName)))
        m_document->ActivateSelectTool(false, false);
}

void CCircleForm::DoDataExchange(bool save) {
    const bool inMM = JobInMM();
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kCircleCentreX), m_centre.x, inMM, -1);
        utSetEditDouble(Item<QLineEdit>(kCircleCentreY), m_centre.y, inMM, -1);
        Item<QRadioButton>(UseDiameter() ? kCircleDiameter : kCircleRadius)->setChecked(true);
        ShowSize();
        return;
    }
    m_centre = gePoint2(utGetEditDouble(Item<QLineEdit>(kCircleCentreX)),
                        utGetEditDouble(Item<QLineEdit>(kCircleCentreY)));
    const double size = utGetEditDouble(Item<QLineEdit>(kCircleSize));
    m_radius = UseDiameter() ? size / 2.0 : size;
}

void CCircleForm::ShowSize() {
    auto* size = Item<QLineEdit>(kCircleSize);
    {
        const QSignalBlocker quiet(size);
        if (m_radius >= 0.0)
            utSetEditDouble(size, UseDiameter() ? 2.0 * m_radius : m_radius, JobInMM(), -1);
        else
            size->clear();
    }
    Item<QLabel>(kCircleSizeLabel)->setText(UseDiameter() ? QStringLiteral("D:") : QStringLiteral("R:"));
}

bool CCircleForm::UpdateControls() {
    geBox2 box;
    auto* create = Item<QPushButton>(kCircleCreate);
    create->setText(GetSelectedCircle(box) ? QStringLiteral("Apply") : QStringLiteral("Create"));
    create->setEnabled(m_radius > 0.0);
    return true;
}

bool CCircleForm::CanEdit(const gxCadObject* object) const {
    return m_document && IsCircleObject(object, m_document->GetDefaultTolerance());
}

bool CCircleForm::GetSelectedCircle(geBox2& box) const {
    if (!m_document)
        return false;
    const gxSelectionList* selection = m_document->GetSelectionList();
    if (selection->GetCount() != 1)
        return false;
    const gxCadObject* object = *selection->Objects().begin();
    if (!CanEdit(object))
        return false;
    const geBox2 extent = object->GetBoundingBox();
    // A square whose diagonal is the diameter, so SetFromBox gives back centre and radius.
    const double half = extent.XLength() / (2.0 * std::sqrt(2.0));
    const gePoint2 c = extent.Centre();
    box = geBox2(gePoint2(c.x - half, c.y - half), gePoint2(c.x + half, c.y + half));
    return true;
}

void CCircleForm::OnSelectionChanged() {
    geBox2 box;
    if (GetSelectedCircle(box))
        SetFromBox(box);
    UpdateControls();
}

void CCircleForm::SetCentre(const gePoint2& centre) {
    if (centre.x == kGeUnset || centre.y == kGeUnset)
        return;
    m_centre = centre;
    UpdateData(false);
}

void CCircleForm::SetFromBox(const geBox2& box) {
    if (box.IsInvalid())
        return;
    m_radius = std::hypot(box.XLength(), box.YLength()) / 2.0;
    m_centre = box.Centre();
    UpdateData(false);
    UpdateControls();
}

void CCircleForm::Create(bool selectNew) {
    for (int id : {kCircleCentreX, kCircleCentreY, kCircleSize})
        if (Item<QLineEdit>(id)->text().trimmed().isEmpty()) {
            utBeep(kCircleBeepHz, kCircleBeepMs);
            return;
        }
    UpdateData(true);
    if (!(m_radius > 0.0)) {
        utBeep(kCircleBeepHz, kCircleBeepMs);
        return;
    }
    if (!m_document)
        return;
    geBox2 selected;
    if (GetSelectedCircle(selected)) {
        EditSelectedCircle(selected);
        return;
    }
    std::unique_ptr<gxCadObject> circle =
        CreateCircleObject(2.0 * m_radius, m_centre, utJobContext::InUnits(JobInMM()));
    if (circle && gxAddNewShape(*m_document, std::move(circle), kCircleCreateUndoId, selectNew))
        SaveSettings();
}

void CCircleForm::EditSelectedCircle(const geBox2& box) {
    UpdateData(true);
    if (box.IsInvalid() || !m_document || m_document->GetSelectionList()->GetCount() != 1)
        return;
    gxCadObject* old = *m_document->GetSelectionList()->Objects().begin();
    m_document->ClearSelection();
    const double t = calcShapeCompareTolerance(JobInMM());
    const double oldRadius = std::hypot(box.XLength(), box.YLength()) / 2.0;
    const bool resized = std::fabs(m_radius - oldRadius) > t;
    const bool moved = calcShapePointMoved(box.Centre(), m_centre, t);
    if (!resized && !moved)
        return;
    const double radius = resized ? m_radius : oldRadius;
    const gePoint2 centre = moved ? m_centre : box.Centre();
    m_document->ReplaceShape(old, CreateCircleObject(2.0 * radius, centre, utJobContext::InUnits(JobInMM())));
}

void CCircleForm::LoadSettings() {
    const QString s = CircleSection();
    UseDiameter() = utGetProfileInt(s, QStringLiteral("UseDiameter"), UseDiameter()) != 0 ? 1 : 0;
    m_centre.x = utGetProfileDouble(s, QStringLiteral("CentreXPos"), m_centre.x);
    m_centre.y = utGetProfileDouble(s, QStringLiteral("CentreYPos"), m_centre.y);
    m_radius = utGetProfileDouble(s, QStringLiteral("Radius"), m_radius);
}

void CCircleForm::SaveSettings() const {
    const QString s = CircleSection();
    utWriteProfileInt(s, QStringLiteral("UseDiameter"), UseDiameter());
    utWriteProfileDouble(s, QStringLiteral("CentreXPos"), m_centre.x);
    utWriteProfileDouble(s, QStringLiteral("CentreYPos"), m_centre.y);
    utWriteProfileDouble(s, QStringLiteral("Radius"), m_radius);
}
