/*
 * Turns a widget of labels, buttons and group boxes into a form that matches its host's colours,
 * draws its own pictures and looks at key presses before its controls do. Create builds the
 * controls, settles the layouts and lets OnInitDialog record group boxes, pictures and tool-tip
 * areas; the image calls find nothing before that. Changes of host, colour, size or position end
 * in ApplyControlColours, which works out the colours again from the current geometry. Painting is
 * shared between paintEvent and DrawImagesInGroupBox, according to where a picture's centre lay at
 * the start. One key filter and one command poster serve all forms.
 */
#include "util/gui/utTaskPanelDlg.h"

#include "util/gui/utPaletteTone.h"
#include "util/gui/utTaskPanelButton.h"
#include "util/gui/utTaskPanelItem.h"
#include "util/gui/utVirtualKey.h"
#include "util/gui/utXPGroupBox.h"
#include "util/utAppServices.h"
#include "util/utMessageBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>

namespace {

// Colours of an unhosted form and of the panel when there is no host.
const QColor kUnhostedBackground(255, 0, 0);
const QColor kDefaultPanelColour(255, 255, 255);

utCommandPoster& CommandPoster() {
    static utCommandPoster poster;
    return poster;
}

// Gives the nearest form at or above `object`, so of two nested forms the inner one answers. An
// application filter also sees events sent to objects that are not widgets, such as native window
// objects; those yield null.
utTaskPanelDlg* FormOf(QObject* object) {
    for (QObject* o = object; o; o = o->parent()) {
        if (!o->isWidgetType())
            return nullptr;
        if (auto* form = qobject_cast<utTaskPanelDlg*>(o))
            return form;
    }
    return nullptr;
}

// Key presses reach the focused control first, which may keep them (a line edit takes Ctrl+Z):
// one application filter gives the form that holds the control the first look.
class AcceleratorFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        utTaskPanelDlg* form = FormOf(watched);
        if (!form)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            // Claim the key from window shortcuts so that the key press reaches the form.
            if (!WouldConsume(form, key))
                return false;
            event->accept();
            return true;
        }
        return form->PreTranslateKey(key);
    }

private:
    // Must give the same answer as PreTranslateKey, but without posting anything. If it claimed
    // more, window shortcuts would lose keys that the form does not use; if it claimed less, a
    // window shortcut could take a key meant for the form.
    static bool WouldConsume(const utTaskPanelDlg* form, const QKeyEvent* key) {
        const int vk = utVirtualKeyFromEvent(key);
        if (vk == VK_ESCAPE && IsAppWorking())
            return true;
        if (!CommandPoster())
            return false;
        const uint8_t shift = key->modifiers() & Qt::ShiftModifier ? 1 : 0;
        const uint8_t control = key->modifiers() & Qt::ControlModifier ? 1 : 0;
        for (const utAccelerator& a : form->GetAccelerators()) {
            if (a.virtualKey == vk && a.shift == shift && a.control == control)
                return true;
        }
        return false;
    }
};

void InstallAcceleratorFilter() {
    // The application owns the filter and deletes it; the QPointer then turns null, so a form made
    // under a later application installs a new one. Without an application nothing is installed,
    // and the next form tries again.
    static QPointer<AcceleratorFilter> filter;
    if (filter || !qApp)
        return;
    filter = new AcceleratorFilter(qApp);
    qApp->installEventFilter(filter);
}

bool IsStatic(const QWidget* control) {
    return qobject_cast<const QLabel*>(control) != nullptr;
}

// The roles of `palette` that differ from the application's: a control keeps those (a link's
// colour) and inherits the rest, so that it follows a later change of the application's palette.
QPalette OwnRoles(const QPalette& palette) {
    const QPalette application = QApplication::palette();
    QPalette own;
    // With an empty mask no role counts as set; each setBrush below marks just its own role, and
    // the unmarked ones go on being inherited.
    own.setResolveMask(0);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (palette.brush(group, QPalette::ColorRole(role)) !=
                application.brush(group, QPalette::ColorRole(role)))
                own.setBrush(group, QPalette::ColorRole(role),
                             palette.brush(group, QPalette::ColorRole(role)));
    return own;
}

// Labels and buttons that are parts of another control (the clear button of an edit, the arrows
// of a spin box) keep that control's look.
bool IsPartOfAControl(const QWidget* child, const QWidget* form) {
    // The walk ends below the form, so only what lies between the child and the form counts, not
    // what the form itself is placed in.
    for (const QWidget* p = child->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractItemView*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QAbstractButton*>(p))
            return true;
    }
    return false;
}

// A control on a tab page stands on the page's own colour, not on that of a box behind the tabs,
// nor on the colour of a form that is itself the page.
bool IsOnATabPage(const QWidget* control) {
    // Unlike IsPartOfAControl, this walk goes on past the form, which is how a form placed inside
    // a tab widget is noticed.
    for (const QWidget* p = control->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QTabWidget*>(p))
            return true;
    return false;
}

bool HasPicture(const QLabel* label) {
    return !label->pixmap().isNull();
}

// Positions children of boxes and panels now rather than when the posted layout requests run.
void ActivateLayouts(QWidget* form) {
    if (form->layout())
        form->layout()->activate();
    for (QWidget* child : form->findChildren<QWidget*>()) {
        if (child->layout())
            child->layout()->activate();
    }
}

} // namespace

// Replaces the poster for all forms at once. An empty function turns accelerators off, while Esc
// is still swallowed when the program is working.
void utSetMainWindowCommandPoster(utCommandPoster poster) {
    CommandPoster() = std::move(poster);
}

// A template id of 0 sets m_fill, which switches on both the painted background and the colouring
// of controls; with another id ApplyControlColours does nothing.
utTaskPanelDlg::utTaskPanelDlg(QWidget* parent, int templateId) : QWidget(parent), m_fill(templateId == 0) {
    InstallAcceleratorFilter();
}

utTaskPanelDlg::~utTaskPanelDlg() = default;

bool utTaskPanelDlg::Create(QWidget* parent) {
    if (parent)
        setParent(parent);
    CreateControls();
    // A size set explicitly, before or during CreateControls, is kept; otherwise the form takes
    // its size hint, but no less than its minimum.
    if (!testAttribute(Qt::WA_Resized))
        resize(sizeHint().expandedTo(minimumSizeHint()));
    // OnInitDialog measures labels and group boxes, so they must already stand in their final
    // places. The colours come after it because they need the group boxes it collects.
    ActivateLayouts(this);
    const bool ok = OnInitDialog();
    ApplyControlColours();
    return ok;
}

void utTaskPanelDlg::DestroyWindow() {
    if (m_destroyed)
        return;
    // Set before OnDestroy so that a second call, even one made from inside OnDestroy, returns at
    // once and the closing work runs a single time.
    m_destroyed = true;
    OnDestroy();
    hide();
    // Deletion waits for the event loop, so code of the form that is still on the call stack can
    // finish.
    if (m_autoDelete)
        deleteLater();
}

void utTaskPanelDlg::RegisterControl(int id, QWidget* control) {
    if (control)
        m_controls.push_back({id, control});
}

// Entries whose control has been destroyed are skipped. With two controls under id 1182 the first
// one registered is found, and after its destruction the second.
QWidget* utTaskPanelDlg::GetDlgItem(int id) const {
    for (const Control& c : m_controls) {
        if (c.id == id && c.widget)
            return c.widget;
    }
    return nullptr;
}

int utTaskPanelDlg::GetDlgCtrlID(const QWidget* control) const {
    for (const Control& c : m_controls) {
        if (c.widget == control)
            return c.id;
    }
    return -1;
}

// Reproduces the label's own placing of its picture. A frameless label at (10, 20) sized 100 by
// 40, aligned left and centred vertically, with a 32 by 32 picture gives (10, 24) sized 32 by 32.
// The picture's size is device independent: 64 pixels at a ratio of 2 count as 32.
QRect utTaskPanelDlg::PictureRect(const QLabel* label) const {
    const QRect place = ClientRect(label);
    const QRect contents = label->contentsRect().translated(place.topLeft());
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                               label->pixmap().deviceIndependentSize().toSize(), contents);
}

QRect utTaskPanelDlg::ClientRect(const QWidget* control) const {
    if (!control)
        return QRect();
    const QWidget* parent = control->parentWidget();
    // A direct child's position is already in form coordinates; a deeper one is relative to its
    // own parent and has to be mapped up, which requires the form to be among its ancestors.
    const QPoint topLeft = parent && parent != this ? parent->mapTo(this, control->pos()) : control->pos();
    return QRect(topLeft, control->size());
}

bool utTaskPanelDlg::OnInitDialog() {
    m_groupBoxes.clear();
    m_images.clear();
    m_toolTipRegions.clear();

    // Group boxes come first because insideGroupBox below reads this list. The body colour is
    // copied here, so a later change of it needs RefreshGroupBoxBrush.
    for (utXPGroupBox* box : findChildren<utXPGroupBox*>()) {
        m_groupBoxes.push_back({box, box->GetBodyColour()});
        box->SetOwner(this);
    }
    auto insideGroupBox = [this](const QRect& rect) {
        for (const GroupBoxInfo& info : m_groupBoxes) {
            if (info.box && ClientRect(info.box).contains(rect.center()))
                return true;
        }
        return false;
    };

    for (const Control& c : m_controls) {
        auto* label = qobject_cast<QLabel*>(c.widget.data());
        if (!label || c.id == -1 || !HasPicture(label))
            continue;
        auto image = std::make_unique<utTaskPanelDlgImage>();
        image->id = c.id;
        image->rect = PictureRect(label);
        // Must be read before the label is hidden below, or the image would start invisible.
        // isHidden tells whether the label itself was hidden; isVisible would be false for any
        // label while the form is not yet shown.
        image->visible = !label->isHidden();
        // Decided once, by the centre of the picture. Moving the image later does not change
        // whether the form or the box paints it.
        image->insideGroupBox = insideGroupBox(image->rect);
        image->pixmap = label->pixmap();
        image->source = label;
        // The label keeps its place in a layout while the form draws the picture.
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        label->hide();
        m_images.push_back(std::move(image));
    }

    // Labels hidden in the loop above are included, so pictures have tool tips too. Regions keep
    // the order of registration, and ToolTipTextAt takes the first that matches.
    for (const Control& c : m_controls) {
        if (c.id != -1 && IsStatic(c.widget))
            m_toolTipRegions.push_back({c.id, ClientRect(c.widget), c.widget});
    }
    return true;
}

bool utTaskPanelDlg::UpdateData(bool saveAndValidate) {
    // DoDataExchange returns nothing, so a refusal is reported through this flag; clearing it lets
    // each exchange start afresh.
    m_exchangeFailed = false;
    DoDataExchange(saveAndValidate);
    return !m_exchangeFailed;
}

void utTaskPanelDlg::FailDataExchange(int controlId, const QString& message) {
    if (m_exchangeFailed)
        return;
    m_exchangeFailed = true;
    utMessageBoxWnd(this, message, MB_OK | MB_ICONEXCLAMATION);
    if (QWidget* control = GetDlgItem(controlId)) {
        control->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

void utTaskPanelDlg::SetTaskPanelItem(utTaskPanelItem* item) {
    // The item is stored first because the colours are read from it, and OnAttachedToPanel runs
    // last so that an override finds the form already recoloured.
    m_item = item;
    ApplyControlColours();
    update();
    OnAttachedToPanel();
}

void utTaskPanelDlg::SetBackgroundColourOverride(const QColor& colour) {
    // An invalid colour removes the override, and the host item's colour applies again.
    m_override = colour;
    ApplyControlColours();
    update();
}

void utTaskPanelDlg::RefreshColours() {
    ApplyControlColours();
    update();
}

void utTaskPanelDlg::SetHostPaints(bool hostPaints) {
    m_hostPaints = hostPaints;
    ApplyControlColours();
    update();
}

void utTaskPanelDlg::SetButtonBrushColour(const QColor& colour) {
    // The first valid colour stays for the life of the form. An invalid one does not use up that
    // chance, and later calls only colour the controls again.
    if (!m_buttonBrush.isValid() && colour.isValid())
        m_buttonBrush = colour;
    ApplyControlColours();
}

void utTaskPanelDlg::AddAccelerator(int virtualKey, bool control, bool shift, int commandId) {
    // The parameters give Ctrl before Shift, whereas utAccelerator stores Shift before Ctrl, so
    // the two change places here.
    m_accelerators.push_back({virtualKey, uint8_t(shift ? 1 : 0), uint8_t(control ? 1 : 0), commandId});
}

bool utTaskPanelDlg::PreTranslateKey(const QKeyEvent* event) {
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    const int vk = utVirtualKeyFromEvent(event);
    // Accelerators come before the Esc rule, so one registered for Esc is posted even while the
    // program is working. Shift and Ctrl must match exactly: an entry for Ctrl+Z does not take
    // Ctrl+Shift+Z. Other modifiers, such as Alt, are not compared.
    if (const utCommandPoster& poster = CommandPoster()) {
        const uint8_t shift = event->modifiers() & Qt::ShiftModifier ? 1 : 0;
        const uint8_t control = event->modifiers() & Qt::ControlModifier ? 1 : 0;
        for (const utAccelerator& a : m_accelerators) {
            if (a.virtualKey == vk && a.shift == shift && a.control == control) {
                poster(a.commandId);
                return true;
            }
        }
    }
    return vk == VK_ESCAPE && IsAppWorking();
}

QColor utTaskPanelDlg::GetPanelColour() const {
    return m_item ? m_item->GetBackgroundColour() : kDefaultPanelColour;
}

QColor utTaskPanelDlg::GetBackgroundColour() const {
    if (m_override.isValid())
        return m_override;
    return m_item ? m_item->GetBackgroundColour() : kUnhostedBackground;
}

// The first rule that fits decides: no colour for other kinds of control or for those on a tab
// page, then the group box around the control's centre, then the tool box's button colour, and
// last the form's background. A button inside a group box therefore never takes the tool box's
// colour.
QColor utTaskPanelDlg::GetControlColour(const QWidget* control) const {
    if (!m_fill || !control || (!IsStatic(control) && !qobject_cast<const QAbstractButton*>(control)) ||
        IsOnATabPage(control))
        return QColor();
    const QPoint centre = ClientRect(control).center();
    for (const GroupBoxInfo& info : m_groupBoxes) {
        if (info.box && ClientRect(info.box).contains(centre))
            return utBackgroundOnPalette(info.brush);
    }
    const auto* button = qobject_cast<const utTaskPanelButton*>(control);
    if (m_hostPaints && button && button->UsesPanelBrush() && m_buttonBrush.isValid())
        return m_buttonBrush;
    return GetBackgroundColour();
}

void utTaskPanelDlg::ApplyControlColours() {
    if (!m_fill)
        return;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (IsPartOfAControl(child, this))
            continue;
        const QColor colour = GetControlColour(child);
        if (!colour.isValid())
            continue;
        // This runs on each resize and show; skipping controls that already have the colour spares
        // them a palette change and the repaint that follows.
        if (child->autoFillBackground() && child->palette().color(QPalette::Window) == colour)
            continue;
        QPalette palette = OwnRoles(child->palette());
        palette.setColor(QPalette::Window, colour);
        // Window is the role that autoFillBackground paints with; Button is set as well for styles
        // that draw a button's face from it.
        palette.setColor(QPalette::Button, colour);
        child->setPalette(palette);
        child->setAutoFillBackground(true);
    }
}

void utTaskPanelDlg::RefreshGroupBoxBrush(utXPGroupBox* box) {
    // The form works with a copy of the box's colour, which is brought up to date here before the
    // controls standing on the box are coloured again.
    for (GroupBoxInfo& info : m_groupBoxes) {
        if (info.box == box)
            info.brush = box->GetBodyColour();
    }
    ApplyControlColours();
}

utTaskPanelDlgImage* utTaskPanelDlg::Image(int imageId) {
    for (auto& image : m_images) {
        if (image->id == imageId)
            return image.get();
    }
    return nullptr;
}

const utTaskPanelDlgImage* utTaskPanelDlg::FindImage(int imageId) const {
    // The cast only shares the look-up: Image changes nothing in the form, and the result is const
    // again for the caller.
    return const_cast<utTaskPanelDlg*>(this)->Image(imageId);
}

int utTaskPanelDlg::SetImageVisible(int imageId, bool visible, bool redraw) {
    utTaskPanelDlgImage* image = Image(imageId);
    if (!image)
        return 0;
    const bool previous = image->visible;
    image->visible = visible;
    if (redraw) {
        update(image->rect);
        // Pictures inside a box are drawn with the box's painter, so the boxes are asked to
        // repaint as well as the form's own area.
        for (const GroupBoxInfo& info : m_groupBoxes) {
            if (info.box)
                info.box->update();
        }
    }
    return previous ? 1 : 0;
}

int utTaskPanelDlg::OffsetImage(int imageId, int dx, int dy) {
    utTaskPanelDlgImage* image = Image(imageId);
    if (!image)
        return 0;
    image->rect.translate(dx, dy);
    // PlaceImage works out the rectangle afresh from the label, so the shift is also added up
    // here. With dx 5 a picture at left 10 moves to 15, and if the label later moves to 30 the
    // picture goes to 35.
    image->offset += QPoint(dx, dy);
    return 1;
}

int utTaskPanelDlg::AnchorImage(int imageId, QWidget* control, int mode) {
    utTaskPanelDlgImage* image = Image(imageId);
    if (!image)
        return 0;
    // Without a control or a mode the call still answers 1 for an existing image and leaves an
    // earlier anchor in force.
    if (!control || mode == 0)
        return 1;
    const QRect target = ClientRect(control);
    image->anchor = control;
    image->anchorMode = mode;
    // QRect::right is the last pixel inside, hence the + 1. For a control at left 100, 80 wide,
    // the edge is 180, so an image at left 186 in mode 2 stores 6. If the control grows to 100
    // wide, the image moves to 206.
    image->anchorDx = image->rect.left() - (mode == 1 ? target.left() : target.right() + 1);
    image->anchorDy = image->rect.bottom() - target.bottom();
    return 1;
}

int utTaskPanelDlg::SetImageCommand(int imageId, int commandId) {
    utTaskPanelDlgImage* image = Image(imageId);
    if (!image)
        return 0;
    image->commandId = commandId;
    return 1;
}

void utTaskPanelDlg::PlaceImage(utTaskPanelDlgImage& image) {
    // Destroying the anchor control empties the QPointer, and the image then goes back to its
    // label's place plus the offset.
    if (image.anchor && image.anchorMode) {
        const QRect target = ClientRect(image.anchor);
        const int left = (image.anchorMode == 1 ? target.left() : target.right() + 1) + image.anchorDx;
        const int bottom = target.bottom() + image.anchorDy;
        // The bottom row belongs to the rectangle: with bottom 59 and height 16 the top is 44,
        // since 44 + 15 = 59.
        image.rect.moveTo(left, bottom - image.rect.height() + 1);
    } else if (image.source) {
        // Layouts may move the label the picture replaced; the picture follows it.
        image.rect.moveTopLeft(PictureRect(image.source).topLeft() + image.offset);
    }
}

void utTaskPanelDlg::RepositionImages() {
    for (auto& image : m_images) {
        if (!image->anchor || !image->anchorMode)
            continue;
        const QRect before = image->rect;
        PlaceImage(*image);
        // Both areas need repainting, the old one to erase the image and the new one to show it.
        update(before);
        update(image->rect);
    }
}

void utTaskPanelDlg::DrawImage(QPainter& painter, utTaskPanelDlgImage& image, const QPoint& offset) {
    if (!image.visible || image.pixmap.isNull())
        return;
    // An anchor control can move without the form being resized, so an anchored image is placed
    // again each time it is drawn.
    if (image.anchor && image.anchorMode)
        PlaceImage(image);
    QPixmap pixmap = image.pixmap;
    if (pixmap.width() != image.rect.width() && image.rect.width() > 0)
        pixmap = pixmap.scaledToWidth(image.rect.width(), Qt::SmoothTransformation);
    painter.drawPixmap(image.rect.topLeft() + offset, pixmap);
}

void utTaskPanelDlg::DrawImagesInGroupBox(utXPGroupBox* box, QPainter& painter) {
    if (!box)
        return;
    const QRect boxRect = ClientRect(box);
    for (auto& image : m_images) {
        if (image->visible && image->insideGroupBox && image->rect.intersects(boxRect))
            DrawImage(painter, *image, -boxRect.topLeft());
    }
}

QString utTaskPanelDlg::ToolTipTextAt(const QPoint& position) const {
    for (const StaticObjectBounds& region : m_toolTipRegions) {
        // The control's present place is used while it exists; the rectangle recorded by
        // OnInitDialog serves once it is gone.
        const QRect rect = region.control ? ClientRect(region.control) : region.rect;
        if (rect.contains(position))
            return GetToolTipText(region.id);
    }
    return QString();
}

void utTaskPanelDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // When the host paints, the background is left alone so that the host's own shows through.
    if (!m_hostPaints && m_fill)
        painter.fillRect(rect(), GetBackgroundColour());
    for (auto& image : m_images) {
        // A group box is a child widget and paints over the form, so a picture drawn here would be
        // covered by it.
        if (!image->insideGroupBox)
            DrawImage(painter, *image, QPoint());
    }
}

void utTaskPanelDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (auto& image : m_images)
        PlaceImage(*image);
    // A resize can move a control into or out of a group box, and its colour depends on which box
    // holds its centre.
    ApplyControlColours();
    update();
}

void utTaskPanelDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    for (auto& image : m_images)
        PlaceImage(*image);
    ApplyControlColours();
}

void utTaskPanelDlg::mousePressEvent(QMouseEvent* event) {
    m_pressTracked = false;
    m_pressedImage = -1;
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        for (auto& image : m_images) {
            if (!image->rect.contains(point))
                continue;
            // Only -1 makes an image unclickable; one that was never given a command has 0 and
            // sends that. The first image under the pointer decides either way, so an unclickable
            // one shields those behind it.
            if (image->commandId != -1) {
                // Holds the command id, not the image's id or index. A release over another image
                // with the same command therefore also counts as a click.
                m_pressedImage = image->commandId;
                m_pressTracked = true;
            }
            break;
        }
    }
    QWidget::mousePressEvent(event);
}

void utTaskPanelDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressTracked && event->button() == Qt::LeftButton) {
        m_pressTracked = false;
        const QPoint point = event->position().toPoint();
        for (auto& image : m_images) {
            if (!image->rect.contains(point) || image->commandId != m_pressedImage)
                continue;
            const int commandId = image->commandId;
            const QPointer<QWidget> control = GetDlgItem(commandId);
            // Queued so that the handler runs after this event is finished and may change the
            // images or close the form. Qt drops the call if the form is deleted first, and the
            // QPointer passes null if the control is.
            QMetaObject::invokeMethod(
                this, [this, commandId, control] { OnCommand(commandId, control); }, Qt::QueuedConnection);
            break;
        }
        m_pressedImage = -1;
    }
    QWidget::mouseReleaseEvent(event);
}

bool utTaskPanelDlg::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // A label without a tip of its own lets the event pass up to the form, and Qt converts the
        // position to the form's coordinates on the way.
        const QString text = ToolTipTextAt(help->pos());
        if (text.isNull()) {
            QToolTip::hideText();
            // Handled but ignored: Qt then offers the event to the parent widget, which may have a
            // tip for that place.
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}
