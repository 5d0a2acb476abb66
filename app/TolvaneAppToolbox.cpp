#include "app/TolvaneAppToolbox.h"

#include "app/AppStringTable.h"
#include "app/CommandRegistry.h"
#include "util/gui/uiTolvaneInfoTaskPanelPaintManager.h"
#include "util/gui/utPaletteTone.h"
#include "util/gui/utPngPicture.h"
#include "util/gui/utTaskPanelDlg.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kGroupSpacing = 10;  // pixels between groups
constexpr int kIconMargin = 4;     // panel margins left and right in the icon layout
constexpr int kDefaultMargin = 10; // panel margins otherwise
constexpr int kEmptyCellId = 0;    // ids 0 and -1 give an empty, disabled cell
constexpr int kAlsoEmptyCellId = -1;
constexpr int kCaptionDarker = 115;   // percent: group captions against the form colour
constexpr int kTabCaptionOverlap = 4; // pixels: a tab-caption form reaches this far under its tab
// A command button's picture as drawn, for a light panel.
constexpr const char* kCommandPictureProperty = "commandPicture";
constexpr const char* kCaptionPictureProperty = "captionPicture"; // a form caption's, before toning

// A hosted form's caption: the panel's paint manager draws its face and colours its title; the
// icon is a child label standing on the caption's foot.
class TolvaneFormCaption : public QLabel {
public:
    TolvaneFormCaption(const QString& text, const TolvaneAppToolbox* toolbox, QWidget* parent)
        : QLabel(text, parent), m_toolbox(toolbox) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        const uiTaskPanelPaintManager* manager = m_toolbox->GetPaintManager();
        if (!manager) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const utTaskPanelDlg* form = m_toolbox->GetActiveForm();
        const bool tab = form && form->HasTabCaption();
        // A tab's foot lies under the form, below this label.
        const QRect face = tab ? rect().adjusted(0, 0, 0, kTabCaptionOverlap) : rect();
        manager->FillFormCaption(painter, uiTaskPanelCaption{face, tab, m_toolbox->GetFormWidth()});
        painter.setPen(manager->FormCaptionTextColour(isEnabled()));
        const QRect title = contentsRect();
        painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, title.width()));
    }

private:
    const TolvaneAppToolbox* m_toolbox;
};
} // namespace

TolvaneTaskPanel::TolvaneTaskPanel(TolvaneAppToolbox* toolbox)
    : QScrollArea(toolbox), m_toolbox(toolbox), m_content(new QWidget), m_layout(new QVBoxLayout(m_content)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_layout->setSpacing(kGroupSpacing);
    m_layout->addStretch(1);
    m_content->setObjectName(QStringLiteral("taskPanelContent"));
    setWidget(m_content);
    // The groups' margins depend on the scroll bar, which comes and goes without a resize.
    verticalScrollBar()->installEventFilter(this);
}

QSize TolvaneTaskPanel::minimumSizeHint() const {
    QSize hint = QScrollArea::minimumSizeHint();
    const int contentWidth = m_content->minimumSizeHint().width();
    hint.setWidth(std::max({hint.width(), m_minimumWidth,
                            contentWidth + 2 * frameWidth() + verticalScrollBar()->sizeHint().width()}));
    return hint;
}

void TolvaneTaskPanel::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    m_toolbox->CentreFormGroup();
}

bool TolvaneTaskPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        m_toolbox->CentreFormGroup();
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        m_toolbox->CentreFormGroup();
        // The background follows the groups (the start-up picture steps below them): repaint all
        // of it, not only what the moved groups uncover.
        m_content->update();
    }
    // The paint manager's background goes under the groups, which have no face of their own.
    if (watched == m_content && event->type() == QEvent::Paint) {
        if (const uiTaskPanelPaintManager* manager = m_toolbox->GetPaintManager()) {
            QPainter painter(m_content);
            manager->FillPanel(painter, m_content->rect(), m_toolbox->GroupsForPainting());
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

QSize TolvaneTaskPanel::sizeHint() const {
    return QSize(minimumSizeHint().width(), QScrollArea::sizeHint().height());
}

void TolvaneTaskPanel::OnClick(int id) {
    if (IsAppWorking())
        return;
    if (const auto& post = m_toolbox->GetServices().postCommand)
        post(m_toolbox, id);
}

void TolvaneTaskPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    QScrollArea::mouseDoubleClickEvent(event);
    if (m_doubleClickCommand == 0 || IsAppWorking())
        return;
    // Only empty space and group captions: a double-click on a button is two clicks.
    QWidget* hit = m_content->childAt(m_content->mapFrom(this, event->position().toPoint()));
    if (hit && !qobject_cast<QLabel*>(hit) && !qobject_cast<QFrame*>(hit))
        return;
    if (const auto& post = m_toolbox->GetServices().postCommand)
        post(m_toolbox, m_doubleClickCommand);
}

TolvaneAppToolbox::TolvaneAppToolbox(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_panel(new TolvaneTaskPanel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    QPalette palette = m_panel->Content()->palette();
    palette.setColor(QPalette::Window, m_background);
    m_panel->Content()->setPalette(palette);
    m_panel->Content()->setAutoFillBackground(true);
}

TolvaneAppToolbox::~TolvaneAppToolbox() {
    // Leaving the window: the hosted form must still run its OnDestroy.
    if (m_activeForm)
        m_activeForm->DestroyWindow();
}

void TolvaneAppToolbox::SetPaintManager(std::unique_ptr<uiTaskPanelPaintManager> manager) {
    m_paintManager = std::move(manager);
    m_panel->Content()->update();
}

void TolvaneAppToolbox::RefreshInfoBlock() {
    PlaceGroups();
    m_panel->Content()->update();
}

void TolvaneAppToolbox::SetBackgroundColour(const QColor& colour) {
    m_background = colour;
    for (const auto& group : m_groups)
        if (group->caption)
            ShadeCaption(group->caption);
    TonePictures();
}

void TolvaneAppToolbox::TonePictures() {
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const QVariant picture = button->property(kCommandPictureProperty);
        if (picture.isValid())
            button->setIcon(QIcon(utPictureOnPalette(picture.value<QPixmap>())));
    }
    for (QLabel* icon : findChildren<QLabel*>(QStringLiteral("captionIcon"))) {
        const QVariant picture = icon->property(kCaptionPictureProperty);
        if (picture.isValid())
            icon->setPixmap(utPictureOnPalette(picture.value<QPixmap>()));
    }
}

void TolvaneAppToolbox::ShadeCaption(QLabel* caption) const {
    QPalette palette = caption->palette();
    palette.setColor(QPalette::Window, m_background.darker(kCaptionDarker));
    caption->setPalette(palette);
}

QColor TolvaneAppToolbox::GetBackgroundColour() const {
    return m_background;
}

QFrame* TolvaneAppToolbox::MakeGroupFrame(int groupId, const QString& caption, bool formCaption) {
    auto* frame = new QFrame(m_panel->Content());
    frame->setObjectName(QStringLiteral("group%1").arg(groupId));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QLabel* title = formCaption ? new TolvaneFormCaption(caption, this, frame) : new QLabel(caption, frame);
    title->setObjectName(QStringLiteral("caption"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setContentsMargins(6, 4, 6, 4);
    // A form's caption is drawn by the paint manager; command groups keep a shaded one.
    title->setAutoFillBackground(!formCaption);
    if (!formCaption)
        ShadeCaption(title);
    layout->addWidget(title);
    const int margin = m_iconLayout ? kIconMargin : kDefaultMargin;
    frame->setContentsMargins(margin, 0, margin, 0);
    // Groups stack above the stretch that closes the panel's layout.
    QVBoxLayout* content = m_panel->ContentLayout();
    content->insertWidget(content->count() - 1, frame);
    return frame;
}

bool TolvaneAppToolbox::AddCommandGroup(int toolbarId, int groupId, const std::vector<int>* ids,
                                        QSize iconSize, bool expandable) {
    const std::vector<int>* toolbar = m_services.toolbar ? m_services.toolbar(toolbarId) : nullptr;
    if (!toolbar)
        return false;
    TolvaneAppToolboxGroup* group = FindGroup(groupId);
    if (!group) {
        auto made = std::make_unique<TolvaneAppToolboxGroup>();
        made->groupId = groupId;
        made->toolbarId = toolbarId;
        const QString caption = m_services.strings ? m_services.strings->Text(unsigned(groupId)) : QString();
        made->frame = MakeGroupFrame(groupId, caption, false);
        made->caption = made->frame->findChild<QLabel*>(QStringLiteral("caption"));
        auto* body = new QWidget(made->frame);
        made->grid = new QGridLayout(body);
        made->grid->setContentsMargins(4, 4, 4, 4);
        made->grid->setSpacing(2);
        made->frame->layout()->addWidget(body);
        made->maxItemsPerRow = m_iconLayout ? 6 : 0;
        made->iconSize = iconSize;
        group = made.get();
        m_groups.push_back(std::move(made));
    }
    std::vector<int> items;
    auto available = [toolbar](int id) {
        return std::find(toolbar->begin(), toolbar->end(), id) != toolbar->end();
    };
    if (ids) {
        for (int id : *ids)
            if (id == kEmptyCellId || id == kAlsoEmptyCellId || available(id))
                items.push_back(id);
    } else {
        items = *toolbar;
    }
    for (int id : items)
        AddButton(*group, id, iconSize);
    ArrangeGroup(*group);
    (void)expandable; // groups never collapse here: every caller asks for fixed groups
    return true;
}

void TolvaneAppToolbox::AddButton(TolvaneAppToolboxGroup& group, int id, QSize iconSize) {
    group.commandIds.push_back(id);
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("item%1").arg(id));
    button->setAutoRaise(true);
    button->setIconSize(iconSize);
    if (id == kEmptyCellId || id == kAlsoEmptyCellId) {
        button->setEnabled(false);
        PlaceItem(group, button);
        return;
    }
    const QString entry = m_services.strings ? m_services.strings->Text(unsigned(id)) : QString();
    const QString caption = AppStringTable::ToolTipOf(entry);
    if (const QPixmap picture = CommandPicture(id); !picture.isNull()) {
        button->setProperty(kCommandPictureProperty, picture);
        button->setIcon(QIcon(utPictureOnPalette(picture)));
    }
    button->setText(caption);
    button->setToolTip(caption);
    button->setStatusTip(AppStringTable::PromptOf(entry));
    if (group.maxItemsPerRow > 0 && button->icon().isNull())
        button->setMinimumWidth(0);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, [this, id] { m_panel->OnClick(id); });
    if (m_services.registry)
        m_services.registry->AddMirror(id, button);
    PlaceItem(group, button);
}

void TolvaneAppToolbox::PlaceItem(TolvaneAppToolboxGroup& group, QWidget* item) {
    group.grid->addWidget(item, group.grid->count(), 0);
}

QPixmap TolvaneAppToolbox::CommandPicture(int commandId) {
    return utLoadPngPicture(QStringLiteral(":/bitmaps/command%1.png").arg(commandId));
}

void TolvaneAppToolbox::ArrangeGroup(TolvaneAppToolboxGroup& group) {
    // Icons stand in rows only when every command of the group has its picture: a button
    // without one needs its caption, and then every item takes a row of its own.
    std::vector<QWidget*> items;
    bool allPictures = group.maxItemsPerRow > 0;
    for (int i = 0; i < group.grid->count(); ++i) {
        QWidget* item = group.grid->itemAt(i)->widget();
        items.push_back(item);
        auto* button = qobject_cast<QToolButton*>(item);
        const bool emptyCell = button && button->text().isEmpty();
        if (!button || (!emptyCell && button->icon().isNull()))
            allPictures = false;
    }
    for (QWidget* item : items)
        group.grid->removeWidget(item);
    for (int i = 0; i < int(items.size()); ++i) {
        if (auto* button = qobject_cast<QToolButton*>(items[i]))
            button->setToolButtonStyle(allPictures ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        if (allPictures)
            group.grid->addWidget(items[i], i / group.maxItemsPerRow, i % group.maxItemsPerRow);
        else
            group.grid->addWidget(items[i], i, 0);
    }
}

TolvaneAppToolboxGroup* TolvaneAppToolbox::FindGroup(int groupId) {
    for (auto& group : m_groups)
        if (group->groupId == groupId)
            return group.get();
    return nullptr;
}

void TolvaneAppToolbox::SetMaxItemsPerRow(int groupId, int count) {
    if (TolvaneAppToolboxGroup* group = FindGroup(groupId)) {
        group->maxItemsPerRow = count;
        ArrangeGroup(*group);
    }
}

bool TolvaneAppToolbox::ShowCommandGroups() {
    for (auto& group : m_groups)
        group->frame->show();
    PlaceGroups();
    return true;
}

bool TolvaneAppToolbox::HideCommandGroups() {
    for (auto& group : m_groups)
        group->frame->hide();
    PlaceGroups();
    return true;
}

bool TolvaneAppToolbox::HideCommandGroup(int groupId) {
    TolvaneAppToolboxGroup* group = FindGroup(groupId);
    if (!group)
        return false;
    group->frame->hide();
    PlaceGroups();
    return true;
}

bool TolvaneAppToolbox::Clear() {
    if (HasActiveForm() && !RemoveActiveForm())
        return false;
    for (auto& group : m_groups)
        delete group->frame;
    m_groups.clear();
    return true;
}

bool TolvaneAppToolbox::AddTextItem(int groupId, const QString& text) {
    TolvaneAppToolboxGroup* group = FindGroup(groupId);
    if (!group)
        return false;
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("text"));
    label->setContentsMargins(6, 2, 6, 2);
    group->grid->addWidget(label, group->grid->count(), 0);
    return true;
}

bool TolvaneAppToolbox::AddLinkItem(int groupId, int commandId, const QString& caption,
                                    const QString& toolTip, const QPixmap& picture) {
    TolvaneAppToolboxGroup* group = FindGroup(groupId);
    if (!group)
        return false;
    group->commandIds.push_back(commandId);
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("item%1").arg(commandId));
    button->setAutoRaise(true);
    button->setText(caption);
    button->setToolTip(toolTip);
    // A text-only tool button centres its caption; one beside an icon starts at the left.
    QPixmap shown = picture;
    if (shown.isNull()) {
        shown = QPixmap(group->iconSize);
        shown.fill(Qt::transparent);
    }
    button->setIconSize(group->iconSize);
    button->setProperty(kCommandPictureProperty, shown);
    button->setIcon(QIcon(utPictureOnPalette(shown)));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, [this, commandId] { m_panel->OnClick(commandId); });
    group->grid->addWidget(button, group->grid->count(), 0);
    return true;
}

bool TolvaneAppToolbox::AddControlItem(int groupId, QWidget* control) {
    TolvaneAppToolboxGroup* group = FindGroup(groupId);
    if (!group || !control)
        return false;
    group->grid->setContentsMargins(0, 0, 0, 0);
    group->grid->addWidget(control, group->grid->count(), 0);
    return true;
}

bool TolvaneAppToolbox::HideGroupCaption(int groupId) {
    TolvaneAppToolboxGroup* group = FindGroup(groupId);
    if (!group || !group->caption)
        return false;
    group->caption->hide();
    PlaceGroups();
    return true;
}

bool TolvaneAppToolbox::RemoveGroupItems(int groupId) {
    TolvaneAppToolboxGroup* group = FindGroup(groupId);
    if (!group)
        return false;
    group->commandIds.clear();
    while (QLayoutItem* item = group->grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    return true;
}

QWidget* TolvaneAppToolbox::ShowForm(utTaskPanelDlg* form, int dialogId, int titleStringId, int iconId) {
    if (!form)
        return nullptr;
    // A hosted form that cannot go now keeps its place: never host two.
    if (HasActiveForm() && !RemoveActiveForm())
        return nullptr;
    const QString title = titleStringId != 0 && m_services.strings
                              ? m_services.strings->Text(unsigned(titleStringId))
                              : QString();
    QFrame* frame = MakeGroupFrame(dialogId, title, true);
    frame->setProperty("iconId", iconId);
    auto* caption = frame->findChild<QLabel*>(QStringLiteral("caption"));
    const bool tab = form->HasTabCaption();
    if (tab) // the form paints the group's face itself
        frame->setFrameShape(QFrame::NoFrame);
    if (title.isEmpty()) {
        caption->hide();
    } else {
        // The panel's own caption height (less what the form covers of a tab); the text stands
        // where it would beside the form's icon.
        caption->setFixedHeight(FormCaptionHeight(tab) - (tab ? kTabCaptionOverlap : 0));
        const auto icon = m_formIcons.find(iconId);
        const bool hasIcon = icon != m_formIcons.end();
        const uiTaskPanelCaptionLayout place = uiTaskPanelPaintManager::FormCaptionLayout(hasIcon, tab);
        caption->setContentsMargins(place.text);
        if (hasIcon)
            AddCaptionIcon(caption, icon->second, place);
    }
    m_activeForm = form;
    m_activeGroup = frame;
    m_activeDialogId = dialogId;
    if (!form->Create(frame)) {
        // A form whose start fails (it has told the user why) is not hosted; the caller keeps it.
        form->setParent(nullptr);
        m_activeForm = nullptr;
        m_activeGroup = nullptr;
        m_activeDialogId = 0;
        frame->hide();
        frame->deleteLater();
        return nullptr;
    }
    frame->layout()->addWidget(form);
    m_formWidth = form->width();
    // The pane widens to the form's minimum width at once.
    m_panel->updateGeometry();
    form->SetTaskPanelItem(this);
    form->show();
    CentreFormGroup();
    if (form->IsFilled() && m_fullPanelHandler)
        m_fullPanelHandler(true);
    return frame;
}

void TolvaneAppToolbox::SetFormIcon(int iconId, const QPixmap& picture) {
    if (picture.isNull())
        m_formIcons.erase(iconId);
    else
        m_formIcons[iconId] = picture;
}

void TolvaneAppToolbox::AddCaptionIcon(QLabel* caption, const QPixmap& picture,
                                       const uiTaskPanelCaptionLayout& place) {
    // 32 pixels wide, its height in the picture's proportions, standing on the caption's foot.
    const QPixmap scaled =
        picture.scaledToWidth(uiTaskPanelPaintManager::kFormCaptionIconWidth, Qt::SmoothTransformation);
    auto* icon = new QLabel(caption);
    icon->setObjectName(QStringLiteral("captionIcon"));
    icon->setProperty(kCaptionPictureProperty, scaled);
    icon->setPixmap(utPictureOnPalette(scaled));
    const int top = std::max(0, caption->height() - scaled.height() - place.iconAboveFoot);
    icon->setGeometry(place.iconLeft, top, scaled.width(), scaled.height());
}

bool TolvaneAppToolbox::RemoveActiveForm() {
    if (!m_activeGroup && !m_activeForm)
        return true;
    if (IsAppWorking()) {
        utMessageBox(QString::fromLatin1(kRemoveWhileWorkingText), MB_OK);
        return false;
    }
    QPointer<utTaskPanelDlg> form = m_activeForm;
    QPointer<QFrame> group = m_activeGroup;
    m_activeForm = nullptr;
    m_activeGroup = nullptr;
    m_activeDialogId = 0;
    m_formWidth = 0;
    if (form) {
        // Whatever became of its group, the form detaches its monitors and goes.
        const bool fullPanel = form->IsFilled();
        form->SetTaskPanelItem(nullptr);
        form->setParent(nullptr);
        const bool selfDeleting = form->GetAutoDelete();
        form->DestroyWindow();
        if (!selfDeleting)
            form->deleteLater();
        if (fullPanel && m_fullPanelHandler)
            m_fullPanelHandler(false);
    }
    if (group)
        group->deleteLater();
    return true;
}

uiTaskPanelGroups TolvaneAppToolbox::GroupsForPainting() const {
    std::vector<QFrame*> shown;
    for (const auto& group : m_groups)
        if (group->frame->isVisibleTo(m_panel))
            shown.push_back(group->frame);
    if (m_activeGroup && m_activeGroup->isVisibleTo(m_panel))
        shown.push_back(m_activeGroup);
    uiTaskPanelGroups groups;
    groups.client = m_background;
    groups.text = m_panel->Content()->palette().color(QPalette::WindowText);
    if (shown.empty())
        return groups;
    const auto byTop = [](const QFrame* a, const QFrame* b) { return a->y() < b->y(); };
    const QFrame* first = *std::min_element(shown.begin(), shown.end(), byTop);
    const QFrame* last = *std::max_element(shown.begin(), shown.end(), byTop);
    // The first group's caption gives the sides; without a caption its frame does.
    const QLabel* caption = first->findChild<QLabel*>(QStringLiteral("caption"));
    QRect top = first->geometry();
    if (caption && caption->isVisibleTo(first))
        top = QRect(caption->mapTo(m_panel->Content(), QPoint()), caption->size());
    groups.frame = QRect(QPoint(top.left(), top.top()), QPoint(top.right(), last->geometry().bottom()));
    return groups;
}

int TolvaneAppToolbox::FormCaptionHeight(bool tabCaption) const {
    // The form's width is not known yet when its caption is made: a tab is as wide as the panel.
    const int formWidth = m_formWidth > 0 ? m_formWidth : m_panel->width();
    return m_iconLayout ? uiTolvaneInfoTaskPanelPaintManager::FormCaptionHeight(true, tabCaption, formWidth)
                        : StartupTaskPanelPaintManager::kFormCaptionHeight;
}

int TolvaneAppToolbox::GetFormGroupLeftMargin() const {
    // A form that grows with the pane takes the room; only one of fixed width is centred.
    if (!m_activeGroup || !m_activeForm || m_activeForm->maximumWidth() >= QWIDGETSIZE_MAX)
        return -1;
    const int formWidth = m_activeForm->maximumWidth();
    const bool scrollBar = m_panel->verticalScrollBar()->isVisible();
    const int panelWidth = m_panel->width();
    return m_iconLayout
               ? uiTolvaneInfoTaskPanelPaintManager::FormGroupLeftMargin(panelWidth, formWidth, scrollBar)
               : StartupTaskPanelPaintManager::FormGroupLeftMargin(panelWidth, m_activeGroup->frameWidth(),
                                                                   formWidth, scrollBar);
}

void TolvaneAppToolbox::CentreFormGroup() {
    const int left = GetFormGroupLeftMargin();
    if (left >= 0 && m_activeGroup->contentsMargins().left() != left)
        m_activeGroup->setContentsMargins(left, 0, 0, 0);
    PlaceGroups();
}

void TolvaneAppToolbox::PlaceGroups() {
    if (!m_iconLayout)
        return;
    QVBoxLayout* content = m_panel->ContentLayout();
    std::vector<QFrame*> frames;
    QFrame* first = nullptr; // the first group shown, wherever it stands in the layout
    for (int i = 0; i < content->count(); ++i)
        if (auto* frame = qobject_cast<QFrame*>(content->itemAt(i)->widget())) {
            frames.push_back(frame);
            if (!first && frame->isVisibleTo(m_panel))
                first = frame;
        }
    const auto gapBelowCaption = [](const QFrame* frame) {
        const auto* caption =
            frame->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly);
        return caption && caption->isVisibleTo(frame);
    };
    const auto gapOf = [&](const QFrame* frame) {
        return frame->layout()->contentsMargins().top() +
               (gapBelowCaption(frame) ? frame->layout()->spacing() : 0);
    };
    // Placed for a scroll bar when the groups do not fit placed without one.  Deciding by the bar
    // on screen would flip bar and gap for ever where the first group's own gap tips the balance.
    // Room below the groups for the information block the paint manager draws there.
    const auto* info = dynamic_cast<const uiTolvaneInfoTaskPanelPaintManager*>(m_paintManager.get());
    const QMargins block(0, 0, 0, info ? info->InfoBlockHeight(m_panel->Content()->font()) : 0);
    const QMargins still = uiTolvaneInfoTaskPanelPaintManager::PanelMargins(false) + block;
    const QMargins now = content->contentsMargins();
    int needed = m_panel->Content()->minimumSizeHint().height() - now.top() - now.bottom() + still.top() +
                 still.bottom();
    if (first)
        needed +=
            uiTolvaneInfoTaskPanelPaintManager::GroupInnerTopMargin(true, false, first == m_activeGroup) -
            gapOf(first);
    const bool scrollBar = first && needed > m_panel->viewport()->height();
    const QMargins margins = uiTolvaneInfoTaskPanelPaintManager::PanelMargins(scrollBar) + block;
    if (now != margins)
        content->setContentsMargins(margins);
    // The items of a group without a caption keep the gap from the group's top.
    for (QFrame* frame : frames) {
        const int top = uiTolvaneInfoTaskPanelPaintManager::GroupInnerTopMargin(frame == first, scrollBar,
                                                                                frame == m_activeGroup);
        auto* layout = static_cast<QVBoxLayout*>(frame->layout());
        const QMargins inner(0, gapBelowCaption(frame) ? 0 : top, 0, 0);
        if (layout->spacing() != top)
            layout->setSpacing(top);
        if (layout->contentsMargins() != inner)
            layout->setContentsMargins(inner);
    }
}
