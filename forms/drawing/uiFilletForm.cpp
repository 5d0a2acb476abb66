/*
 * Holds the radius and type that the fillet tool reads while the user clicks corners. The
 * constructor starts the tool and loads the stored settings, and DoDataExchange then moves them
 * between the members and the controls. A typed radius and a clicked type take effect at once,
 * without an Apply step. Close writes the settings and leaves the toolbox; OnDestroy hands the
 * view back to the select tool.
 */
#include "forms/drawing/uiFilletForm.h"

#include "app/document/TolvaneCadDoc.h"
#include "app/document/TolvaneFormHost.h"
#include "cad/gxSelectionList.h"
#include "util/gui/CCalcEdit.h"
#include "util/gui/utEditNumber.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/utProfile.h"

#include <QButtonGroup>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
QString FilletSection() {
    return QString::fromLatin1(kFilletSection);
}

template <class Widget> Widget* Bold(Widget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
    return widget;
}

QLabel* Wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

// A function-local static, so the value is shared by all fillet forms and outlives each of them.
// LoadSettings uses it as the fallback when no radius is stored.
double& uiFilletForm::Radius() {
    static double radius = 0.0;
    return radius;
}

uiFilletForm::uiFilletForm(TolvaneFormHost& host, TolvaneCadDoc* document)
    : uiDrawingPanelDialog(host), m_document(document) {
    SetClearsCommandGroups(true);
    if (m_document) {
        // The selection is emptied before the tool starts, and the view is redrawn only if there
        // was something to deselect.
        if (!m_document->GetSelectionList()->IsEmpty()) {
            m_document->ClearSelection();
            m_document->RedrawDrawingView(true);
        }
        m_document->ActivateTool(QString::fromLatin1(kFilletToolName));
    }
    LoadSettings();
    Host().AddFormAccelerators(*this);
}

void uiFilletForm::CreateControls() {
    QVBoxLayout* body = CreateFrame();
    body->addWidget(
        Wrapped(QStringLiteral("Click on an angled corner to change\ncorner into a circular fillet"), this));
    auto* radius = new QGridLayout;
    radius->addWidget(
        Add(kFilletRadiusLabel, Bold(new QLabel(QStringLiteral("Fillet / Tool Radius:"), this))), 0, 0);
    radius->addWidget(Add(kFilletRadius, new CCalcEdit(this)), 0, 1);
    radius->addWidget(Add(kFilletUnits, new QLabel(this)), 0, 2);
    body->addLayout(radius);
    body->addWidget(Add(kFilletTypeLabel, Bold(new QLabel(QStringLiteral("Fillet Type"), this))));
    auto* types = new QButtonGroup(this);
    const struct {
        int id;
        const char* text;
        const char* note;
    } kinds[] = {
        {kFilletNormal, "Normal fillet", nullptr},
        {kFilletDogBone, "'Dog-Bone' Fillet",
         "These fillets are used for creating clearance in internal corners to allow slotted pieces to fit "
         "together."},
        {kFilletTBone, "'T-Bone' Fillet",
         "These fillets are used for creating clearance in internal corners when the slot is the same size "
         "as "
         "the tool"},
    };
    for (const auto& kind : kinds) {
        auto* radio = Add(kind.id, Bold(new QRadioButton(QString::fromLatin1(kind.text), this)));
        types->addButton(radio);
        body->addWidget(radio);
        if (kind.note)
            body->addWidget(Wrapped(QString::fromLatin1(kind.note), this));
        // clicked is not emitted by setChecked, so filling the form in DoDataExchange does not
        // trigger a read from half-filled controls.
        connect(radio, &QRadioButton::clicked, this, [this] { UpdateData(true); });
    }
    body->addWidget(Add(kFilletRemovingLabel, Bold(new QLabel(QStringLiteral("Removing Fillets"), this))));
    body->addWidget(Wrapped(QStringLiteral("To remove a fillet, click on the fillet arc."), this));
    auto* buttons = new QHBoxLayout;
    auto* close = Add(kFilletClose, new utTaskPanelButton(QStringLiteral("Close"), this));
    buttons->addWidget(close);
    body->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
    // textChanged, unlike textEdited, also fires when the program sets the text.
    connect(Item<QLineEdit>(kFilletRadius), &QLineEdit::textChanged, this, [this] { OnRadiusChanged(); });
}

bool uiFilletForm::OnInitDialog() {
    uiDrawingPanelDialog::OnInitDialog();
    UpdateData(false);
    // Without a document the form counts as metric, the same choice as in DoDataExchange and
    // LoadSettings.
    Item<QLabel>(kFilletUnits)
        ->setText(!m_document || m_document->IsJobInMM() ? QStringLiteral("mm") : QStringLiteral("inches"));
    return true;
}

void uiFilletForm::OnDestroy() {
    // If another tool has been started meanwhile, it stays active.
    if (m_document && m_document->IsToolActive(QString::fromLatin1(kFilletToolName)))
        m_document->ActivateSelectTool(false, false);
}

void uiFilletForm::DoDataExchange(bool save) {
    if (!save) {
        utSetEditDouble(Item<QLineEdit>(kFilletRadius), Radius(), !m_document || m_document->IsJobInMM(), -1);
        // Relies on the fillet type values running in step with the three consecutive radio ids,
        // 1883 to 1885. A new type needs its id in the same order.
        Item<QRadioButton>(kFilletNormal + m_type)->setChecked(true);
        return;
    }
    Radius() = utGetEditDouble(Item<QLineEdit>(kFilletRadius));
    // Normal is the fallback when neither of the other two buttons is checked.
    m_type = Item<QRadioButton>(kFilletTBone)->isChecked()     ? kGxFilletTBone
             : Item<QRadioButton>(kFilletDogBone)->isChecked() ? kGxFilletDogBone
                                                               : kGxFilletNormal;
    m_toolType = m_type;
}

double uiFilletForm::GetFilletRadius() const {
    // For a radius of 5 a dog-bone gives 2 * sqrt(12.5), about 7.07, while the other types give 5.
    // The type tested is the tool's copy, so it changes only when the form has been read.
    const double r = Radius();
    return m_toolType == kGxFilletDogBone ? 2.0 * std::sqrt(r * r * 0.5) : r;
}

void uiFilletForm::OnRadiusChanged() {
    // The tool takes the typed number at once; 0 and negative numbers go to it unchanged.
    Radius() = utGetEditDouble(Item<QLineEdit>(kFilletRadius));
}

void uiFilletForm::OnClose() {
    // The settings are written here and not in OnDestroy, so they must be saved before the host
    // closes the form.
    SaveSettings();
    CloseShownAlone();
}

void uiFilletForm::LoadSettings() {
    // On a first run nothing is stored and Radius() is still 0, so the test below puts in 5 mm or
    // 0.2 inches.
    double radius = utGetProfileDouble(FilletSection(), QStringLiteral("FilletRadius"), Radius());
    if (radius <= 0.0)
        radius = !m_document || m_document->IsJobInMM() ? kFilletDefaultRadiusMM : kFilletDefaultRadiusInches;
    Radius() = radius;
    // The stored type is read but the form always opens with the normal fillet.
    (void)utGetProfileInt(FilletSection(), QStringLiteral("FilletType"), kGxFilletNormal);
    m_type = m_toolType = kGxFilletNormal;
}

void uiFilletForm::SaveSettings() const {
    utWriteProfileDouble(FilletSection(), QStringLiteral("FilletRadius"), Radius());
    utWriteProfileInt(FilletSection(), QStringLiteral("FilletType"), m_type);
}
