// The 3D view's mouse and keys: the callbacks drawables add, and the events handed to them.
#include "view3d/gui/z3dGraphicsViewWidget.h"

#include "geometry/z3dDrawableList.h"
#include "util/utAppServices.h"
#include "view3d/z3dButtonBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Windows key-state flags of mouse messages, as the callbacks receive them.
constexpr unsigned kMkLButton = 0x0001;
constexpr unsigned kMkRButton = 0x0002;
constexpr unsigned kMkShift = 0x0004;
constexpr unsigned kMkControl = 0x0008;
constexpr unsigned kMkMButton = 0x0010;
} // namespace

// ---- event callbacks ------------------------------------------------------------------------------

bool z3dGraphicsViewWidget::AddMouseCallback(MouseEvent event, z3dViewEventCB callback, void* userData) {
    // Callback and user data together identify a record: the same pair is refused a second time,
    // while the same function with other user data gets a record of its own.
    std::vector<MouseRecord>& list = m_mouseCallbacks[int(event)];
    for (const MouseRecord& record : list)
        if (record.callback == callback && record.userData == userData)
            return false;
    list.push_back({callback, userData});
    return true;
}

bool z3dGraphicsViewWidget::AddKeyCallback(z3dViewKeyEventCB callback, void* userData) {
    for (const KeyRecord& record : m_keyCallbacks)
        if (record.callback == callback && record.userData == userData)
            return false;
    m_keyCallbacks.push_back({callback, userData});
    return true;
}

bool z3dGraphicsViewWidget::DispatchEvent(MouseEvent event, unsigned flags, int x, int y,
                                          const z3dViewEventInfo& info) {
    // While the application is working no callback runs. The false looks to the caller like an
    // event nobody took, so press, release, move and wheel go on with their own navigation.
    if (IsAppWorking())
        return false;
    for (const MouseRecord& record : m_mouseCallbacks[int(event)])
        if (record.callback(this, flags, x, y, &info, record.userData))
            return true;
    return false;
}

// ---- mouse and keys -------------------------------------------------------------------------------

int z3dGraphicsViewWidget::PixelX(double logicalX) const {
    // floor rounds down on both sides of zero, where a plain cast goes towards it: at a ratio of
    // 1.5, 10.5 becomes 15 (from 15.75) and -0.5 becomes -1 (from -0.75), not 0.
    return int(std::floor(logicalX * devicePixelRatioF()));
}
int z3dGraphicsViewWidget::PixelY(double logicalY) const {
    return int(std::floor(logicalY * devicePixelRatioF()));
}

// The bits combine: left button with Shift is 0x0001 | 0x0004 = 0x0005. Qt leaves a button just
// released out of buttons(), so a left release comes without kMkLButton.
unsigned z3dGraphicsViewWidget::KeyStateFlags(Qt::MouseButtons buttons,
                                              Qt::KeyboardModifiers modifiers) const {
    unsigned flags = 0;
    if (buttons.testFlag(Qt::LeftButton))
        flags |= kMkLButton;
    if (buttons.testFlag(Qt::RightButton))
        flags |= kMkRButton;
    if (buttons.testFlag(Qt::MiddleButton))
        flags |= kMkMButton;
    if (modifiers.testFlag(Qt::ShiftModifier))
        flags |= kMkShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        flags |= kMkControl;
    return flags;
}

void z3dGraphicsViewWidget::mousePressEvent(QMouseEvent* event) {
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    if (event->button() == Qt::LeftButton) {
        int command = 0;
        // The bar goes before the callbacks, so a click on it reaches no drawable and starts no
        // drag. In a window 800 wide the bar begins at 670: x = 700, y = 10 gives button 30 / 25 =
        // 1, command 32977.
        if (m_showBar && z3dButtonBar::HitTest(m_camera.GetWidth(), x, y, command)) {
            PostCommand(command);
            return;
        }
        if (DispatchEvent(MouseEvent::LButtonDown, KeyStateFlags(event->buttons(), event->modifiers()), x, y,
                          {}))
            return;
        m_navigator.LeftDown(x, y);
        SetNavigating(true);
    } else if (event->button() == Qt::RightButton) {
        m_navigator.RightDown(x, y);
        SetNavigating(true);
    }
}

void z3dGraphicsViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    if (event->button() == Qt::LeftButton) {
        if (DispatchEvent(MouseEvent::LButtonUp, KeyStateFlags(event->buttons(), event->modifiers()), x, y,
                          {}))
            return;
        const bool moved = m_navigator.LeftUp();
        // Asked after LeftUp: with the right button still held, navigation goes on.
        SetNavigating(m_navigator.IsRightDown());
        if (moved)
            Redraw(true);
        else
            RequestFrame(); // the model-view was rebuilt
    } else if (event->button() == Qt::RightButton) {
        const bool redraw = m_navigator.RightUp(x, y);
        SetNavigating(m_navigator.IsRotating());
        if (redraw)
            Redraw(true);
    }
}

void z3dGraphicsViewWidget::mouseMoveEvent(QMouseEvent* event) {
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    const Qt::MouseButtons buttons = event->buttons();
    if (DispatchEvent(MouseEvent::MouseMove, KeyStateFlags(buttons, event->modifiers()), x, y, {}))
        return;
    const z3dMouseState mouse{buttons.testFlag(Qt::LeftButton), buttons.testFlag(Qt::RightButton),
                              buttons.testFlag(Qt::MiddleButton),
                              event->modifiers().testFlag(Qt::ControlModifier)};
    const geBox3 scene = m_list ? m_list->GetBounds(m_shaded) : geBox3();
    // Without a drag the move is a hover: the drawables get the pixel to pick at, and no redraw is
    // asked for here.
    if (m_navigator.Move(mouse, x, y, scene) == z3dDragMode::None) {
        if (m_list)
            m_list->PickPoint(this, x, y, nullptr);
        return;
    }
    Redraw(true);
}

// Qt's default would pass the second press to mousePressEvent; this override does not, so that
// press starts no drag. The dispatch result is dropped because no default action follows.
void z3dGraphicsViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    const unsigned flags = KeyStateFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        DispatchEvent(MouseEvent::LButtonDblClk, flags, x, y, {});
    else if (event->button() == Qt::RightButton)
        DispatchEvent(MouseEvent::RButtonDblClk, flags, x, y, {});
}

void z3dGraphicsViewWidget::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // The clamp keeps the sign in 16 bits: 40000 becomes 32767, where the bare cast would wrap to
    // -25536. The navigator below gets the unclamped delta.
    const z3dViewEventInfo info{int16_t(std::clamp(delta, -32768, 32767)), 1.0f};
    const int x = PixelX(event->position().x());
    const int y = PixelY(event->position().y());
    event->accept();
    if (DispatchEvent(MouseEvent::MouseWheel, KeyStateFlags(event->buttons(), event->modifiers()), x, y,
                      info))
        return;
    // A purely sideways scroll has no vertical delta: callbacks may still see it, but the view
    // does not zoom.
    if (delta == 0)
        return;
    m_navigator.Wheel(delta, event->modifiers().testFlag(Qt::ControlModifier), x, y);
    Redraw(true);
}

void z3dGraphicsViewWidget::keyPressEvent(QKeyEvent* event) {
    // A callback that takes the key ends the loop, but the base class still gets the event, hence
    // break and not return. The callbacks see 1 for a first press and 2 for an auto-repeat.
    for (const KeyRecord& record : m_keyCallbacks)
        if (record.callback(this, int(event->nativeVirtualKey()), event->isAutoRepeat() ? 2 : 1,
                            unsigned(event->nativeScanCode()), record.userData))
            break;
    QOpenGLWidget::keyPressEvent(event);
}
