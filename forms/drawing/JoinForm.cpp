#include "forms/drawing/JoinForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxCadObjectGroup.h"
#include "cad/gxSelectionList.h"
#include "cad/umUndoRedoManager.h"
#include "cad/zeEntityGroup.h"
#include "calc/calcJoinVectors.h"
#include "geometry/zdContourGroup.h"
#include "text/txtBlock.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utProfile.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {
constexpr double kJoinInchesPerMM = 0.03937007874;
constexpr double kJoinMMPerInch = 25.4;

QString JoinSection() {
    return QString::fromLatin1(kJoinSection);
}

QLabel* BoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

JoinForm::JoinForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    if (m_document) {
        m_document->ActivateSelectTool(false, false);
        Attach(m_document->GetSelectionList());
    }
    Host().AddFormAccelerators(*this);
}

JoinForm::~JoinForm() {
    Detach();
}

void JoinForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    auto* grid = new QGridLayout;
    grid->addWidget(Add(kJoinToleranceLabel, BoldLabel(QStringLiteral("Tolerance:"), this)), 0, 0);
    grid->addWidget(Add(kJoinTolerance, new CCalcEdit(this)), 0, 1);
    grid->addWidget(Add(kJoinUnits, new QLabel(this)), 0, 2);
    grid->addWidget(Add(kJoinSelectedLabel, BoldLabel(QStringLiteral("Selected vectors:"), this)), 1, 0, 1,
                    3);
    grid->addWidget(new QLabel(QStringLiteral("Closed:"), this), 2, 0);
    grid->addWidget(Add(kJoinClosedBefore, new QLabel(this)), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Open:"), this), 3, 0);
    grid->addWidget(Add(kJoinOpenBefore, new QLabel(this)), 3, 1);
    grid->addWidget(Add(kJoinAfterLabel, BoldLabel(QStringLiteral("Vectors after joining:"), this)), 4, 0, 1,
                    3);
    grid->addWidget(new QLabel(QStringLiteral("Closed:"), this), 5, 0);
    grid->addWidget(Add(kJoinClosedAfter, new QLabel(this)), 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Open:"), this), 6, 0);
    grid->addWidget(Add(kJoinOpenAfter, new QLabel(this)), 6, 1);
    body->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* join = Add(kJoinApply, new utTaskPanelButton(QStringLiteral("Join"), this));
    auto* close = Add(kJoinClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(join);
    buttons->addWidget(close);
    body->addLayout(buttons);
    connect(join, &QPushButton::clicked, this, [this] { OnJoin(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseShownAlone(); });
    connect(Item<QLineEdit>(kJoinTolerance), &QLineEdit::textChanged, this, [this] {
        if (m_ready)
            UpdatePreview();
    });
}

bool JoinForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    LoadSettings();
    UpdateData(false);
    Item<QLabel>(kJoinUnits)
        ->setText(!m_document || m_document->IsJobInMM() ? QStringLiteral("mm") : QStringLiteral("inches"));
    m_ready = true;
    UpdatePreview();
    return true;
}

void JoinForm::OnDestroy() {
    Detach();
}

void JoinForm::DoDataExchange(bool save) {
    auto* tolerance = Item<QLineEdit>(kJoinTolerance);
    if (save)
        m_tolerance = utGetEditDouble(tolerance);
    else
        utSetEditDouble(tolerance, m_tolerance, !m_document || m_document->IsJobInMM(), -1);
}

void JoinForm::OnSelectionChanged() {
    if (m_ready && !m_busy)
        UpdatePreview();
}

void JoinForm::ClearCounts(bool enableJoin) {
    for (int id : {kJoinClosedBefore, kJoinOpenBefore, kJoinClosedAfter, kJoinOpenAfter})
        Item<QLabel>(id)->clear();
    Item<QWidget>(kJoinApply)->setEnabled(enableJoin);
}

void JoinForm::ShowCounts(int closedBefore, int openBefore, int closedAfter, int openAfter) {
    Item<QLabel>(kJoinClosedBefore)->setText(QString::asprintf("%d", closedBefore));
    Item<QLabel>(kJoinOpenBefore)->setText(QString::asprintf("%d", openBefore));
    Item<QLabel>(kJoinClosedAfter)->setText(QString::asprintf("%d", closedAfter));
    Item<QLabel>(kJoinOpenAfter)->setText(QString::asprintf("%d", openAfter));
}

void JoinForm::UpdatePreview() {
    UpdateData(true);
    if (m_tolerance <= 0.0) {
        ClearCounts(false);
        return;
    }
    if (!m_document)
        return;
    // Groups and text are never joined: they leave the selection.
    int removed = 0;
    {
        QScopedValueRollback busy(m_busy, true);
        gxSelectionList* selection = m_document->GetSelectionList();
        removed = selection->RemoveKindOf(&gxCadObjectGroup::classInfo) +
                  selection->RemoveKindOf(&txtBlock::classInfo);
    }
    if (removed > 0)
        m_document->RedrawDrawingView(true);
    zeEntityGroup selected(m_document, true);
    std::unique_ptr<zdContourGroup> vectors =
        selected.GetCount() > 0 ? m_document->GetSelectionContours(nullptr, true) : nullptr;
    if (!vectors || vectors->IsEmpty()) {
        ClearCounts(false);
        return;
    }
    const calcJoinCounts counts = calcJoinPreview(*vectors, m_tolerance);
    ShowCounts(counts.closedBefore, counts.openBefore, counts.closedAfter, counts.openAfter);
    Item<QWidget>(kJoinApply)->setEnabled(counts.canJoin);
}

void JoinForm::OnJoin() {
    UpdateData(true);
    if (m_tolerance <= 0.0 || !m_document) {
        ClearCounts(false);
        return;
    }
    zeEntityGroup selected(m_document, true);
    std::unique_ptr<zdContourGroup> vectors =
        selected.GetCount() > 0 ? m_document->GetSelectionContours(nullptr, true) : nullptr;
    if (!vectors || vectors->IsEmpty()) {
        ClearCounts(false);
        return;
    }
    {
        QScopedValueRollback busy(m_busy, true);
        calcJoinResult result = calcJoinOpenVectors(*vectors, m_tolerance);
        m_document->ClearSelection();
        umUndoBatch batch(m_document->GetUndoManager(), kJoinUndoId);
        if (!result.replaced.empty()) {
            zeEntityGroup replaced;
            for (const UUID& id : result.replaced)
                replaced.AddUuid(id);
            m_document->SelectEntityGroup(&replaced);
            m_document->DeleteSelection();
        }
        if (result.joined && !result.joined->IsEmpty()) {
            TolvaneAddContourOptions add;
            add.undoDescriptionId = kJoinUndoId;
            m_document->AddContourGroup(std::move(result.joined), add);
        }
    }
    m_document->RedrawDrawingView(true);
    UpdatePreview();
    SaveSettings();
}

void JoinForm::LoadSettings() {
    const double mm =
        utGetProfileDouble(JoinSection(), QString::fromLatin1(kJoinToleranceKey), kJoinDefaultToleranceMM);
    m_tolerance = !m_document || m_document->IsJobInMM() ? mm : mm * kJoinInchesPerMM;
}

void JoinForm::SaveSettings() const {
    const double mm = !m_document || m_document->IsJobInMM() ? m_tolerance : m_tolerance * kJoinMMPerInch;
    utWriteProfileDouble(JoinSection(), QString::fromLatin1(kJoinToleranceKey), mm);
}
