#include "cad/gxCadTool.h"

#include "cad/gxCadDocument.h"
#include "cad/gxSnapManager.h"
#include "cad/gxViewCanvas.h"
#include "util/utNumberText.h"
#include "util/utUiHooks.h"

#include <cmath>

#include <utility>

namespace {
std::function<void(const QString&)> g_positionSink;
std::function<QObject*()> g_openFormProvider;
std::function<bool()> g_openFormCloser;

// Lengths from the reference point snap to round values of about this many pixels.
constexpr double kLengthSnapPixels = 3.0;

// Which coordinate a tool's own alignment fixed.
enum class AlignMark { None, XAligned, YAligned };

// Decimals of the coordinate tip: millimetres and inches.
constexpr int kTipDecimalsMM = 3;
constexpr int kTipDecimalsInch = 4;
} // namespace

gxCadTool::gxCadTool(const QString& name, gxCadDocument* document) : m_name(name), m_document(document) {}

gxCadTool::~gxCadTool() = default;

bool gxCadTool::Activate(gxViewCanvas* view) {
    (void)view;
    return true;
}

void gxCadTool::Deactivate(gxViewCanvas* view) {
    ReleaseMouse();
    EraseCoordinateTip(view);
}

void gxCadTool::Draw(gxViewCanvas& view, bool beforeObjects) {
    (void)view, (void)beforeObjects;
}

void gxCadTool::OnDocumentChanged(bool afterUndo) {
    (void)afterUndo;
}

void gxCadTool::OnLButtonDown(gxViewCanvas&, unsigned, const QPoint&, const gePoint2&) {}
void gxCadTool::OnLButtonUp(gxViewCanvas&, unsigned, const QPoint&, const gePoint2&) {}
void gxCadTool::OnRButtonDown(gxViewCanvas&, unsigned, const QPoint&, const gePoint2&) {}
void gxCadTool::OnRButtonUp(gxViewCanvas&, unsigned, const QPoint&, const gePoint2&) {}
void gxCadTool::OnLButtonDblClk(gxViewCanvas&, unsigned, const QPoint&, const gePoint2&) {}
void gxCadTool::OnKeyDown(gxViewCanvas&, int, int, unsigned, const QPoint&, const gePoint2&) {}

void gxCadTool::OnMouseMove(gxViewCanvas& view, unsigned flags, const QPoint& pixel, const gePoint2& point) {
    (void)view, (void)flags, (void)pixel;
    ShowPosition(point);
}

QString gxCadTool::CoordinateTipText(const gePoint2& point, bool jobInMM) {
    const int decimals = jobInMM ? kTipDecimalsMM : kTipDecimalsInch;
    return QStringLiteral("X:%1\nY:%2")
        .arg(utDoubleToText(point.x, 0, decimals, 1), utDoubleToText(point.y, 0, decimals, 1));
}

void gxCadTool::DrawCoordinateTip(gxViewCanvas& view, const QPoint& pixel, const gePoint2& point) {
    if (!IsCursorTextShown() || point.IsInvalid())
        return;
    const bool jobInMM = m_document ? m_document->IsJobInMM() : true;
    gxTextLabel label;
    label.text = CoordinateTipText(point, jobInMM);
    label.x = pixel.x() + m_tipOffsetX;
    label.y = pixel.y() + m_tipOffsetY;
    label.rect = &m_tipRect;
    label.background = &m_tipBackground;
    label.transparent = true;
    label.anchor = kGxLabelBelowStart;
    label.colour = kGxBlack;
    view.DrawTextLabel(label);
    m_tipShown = view.DrawingCanvas() != nullptr;
}

void gxCadTool::DrawTipText(gxViewCanvas& view, const QString& text, const QPoint& pixel, int anchor) {
    gxTextLabel label;
    label.text = text;
    label.x = pixel.x();
    label.y = pixel.y();
    label.rect = &m_tipRect;
    label.background = &m_tipBackground;
    label.transparent = true;
    label.anchor = anchor;
    label.colour = kGxBlack;
    view.DrawTextLabel(label);
    m_tipShown = view.DrawingCanvas() != nullptr;
}

void gxCadTool::EraseCoordinateTip(gxViewCanvas* view) {
    if (m_tipBackground && view)
        view->RestoreBackground(*m_tipBackground);
    m_tipBackground.reset();
    m_tipShown = false;
}

bool gxCadTool::SnapPoint(gxViewCanvas& view, const gePoint2& cursor, gePoint2& snapped, int& snapCursor,
                          const gePoint2& reference) {
    if (!m_snappingEnabled || utIsKeyDown(gxKey::Shift)) // Shift suppresses all snapping
        return false;
    const double tolerance = view.GetDrawingTolerance();
    gePoint2 candidate;
    int candidateCursor = kGxSnapNone;
    AlignMark mark = AlignMark::None;
    if (SnapAlignHorizontal(view, cursor, candidate)) {
        candidateCursor = kGxSnapHorizontalConstraint;
        mark = AlignMark::YAligned;
    } else if (SnapAlignVertical(view, cursor, candidate)) {
        candidateCursor = kGxSnapVerticalConstraint;
        mark = AlignMark::XAligned;
    }

    const gxSnapManager& manager = gxSnapManager::Instance();
    gePoint2 q = cursor;
    const int code = manager.Snap(m_document, cursor, q, tolerance, nullptr, reference);
    if (code == kGxSnapNone) {
        if (mark == AlignMark::None)
            return false;
        snapped = candidate;
        snapCursor = candidateCursor;
        return true;
    }
    const bool horizontalCode = code == kGxSnapHorizontalGuide || code == kGxSnapHorizontalConstraint;
    const bool verticalCode = code == kGxSnapVerticalGuide || code == kGxSnapVerticalConstraint;
    if (mark == AlignMark::XAligned && horizontalCode) {
        snapped = {candidate.x, q.y};
        snapCursor = kGxSnapIntersection;
        return true;
    }
    if (mark == AlignMark::YAligned && verticalCode) {
        snapped = {q.x, candidate.y};
        snapCursor = kGxSnapIntersection;
        return true;
    }
    if (manager.Settings().snapLengths && !reference.IsInvalid()) {
        const double size = kLengthSnapPixels / view.GetScale();
        if (horizontalCode) {
            q.x = reference.x + gxSnapManager::QuantiseLength(q.x - reference.x, size);
        } else if (verticalCode) {
            q.y = reference.y + gxSnapManager::QuantiseLength(q.y - reference.y, size);
        } else if (code == kGxSnapAngle) {
            const geVector2 v = q - reference;
            const double length = std::hypot(v.x, v.y);
            if (length > 0.0) {
                const double quantised = gxSnapManager::QuantiseLength(length, size);
                q = reference + geVector2(v.x / length * quantised, v.y / length * quantised);
            }
        }
    }
    snapped = q;
    snapCursor = code;
    return true;
}

bool gxCadTool::SnapAlignHorizontal(gxViewCanvas&, const gePoint2&, gePoint2&) {
    return false;
}

bool gxCadTool::SnapAlignVertical(gxViewCanvas&, const gePoint2&, gePoint2&) {
    return false;
}

bool gxCadTool::IsNamed(const QString& name) const {
    return !name.isEmpty() && m_name.compare(name, Qt::CaseInsensitive) == 0;
}

gxCadLayerManager* gxCadTool::GetLayerManager() const {
    return m_document ? m_document->GetLayerManager() : nullptr;
}

QObject* gxCadTool::GetOpenForm() {
    return g_openFormProvider ? g_openFormProvider() : nullptr;
}

void gxCadTool::SetOpenFormProvider(std::function<QObject*()> provider) {
    g_openFormProvider = std::move(provider);
}

bool gxCadTool::CloseOpenForm() {
    return g_openFormCloser && g_openFormCloser();
}

void gxCadTool::SetOpenFormCloser(std::function<bool()> closer) {
    g_openFormCloser = std::move(closer);
}

void gxCadTool::CaptureMouse(gxViewCanvas& view) {
    if (m_captureView)
        return;
    view.CaptureMouse();
    m_captureView = &view;
}

void gxCadTool::ReleaseMouse() {
    if (!m_captureView)
        return;
    m_captureView->ReleaseMouse();
    m_captureView = nullptr;
}

QString gxCadTool::PositionText(const gePoint2& point) {
    return QString::asprintf("X:%8.4f Y:%8.4f ", point.x, point.y);
}

void gxCadTool::ShowPosition(const gePoint2& point) {
    if (g_positionSink && !point.IsInvalid())
        g_positionSink(PositionText(point));
}

void gxCadTool::SetPositionSink(std::function<void(const QString&)> sink) {
    g_positionSink = std::move(sink);
}

geVector2 gxCadTool::GetNudgeOffset(int key, const gxViewCanvas& view, bool coarse, bool fine) {
    double step = view.GetDrawingTolerance();
    if (coarse)
        step *= kGxNudgeCoarseFactor;
    else if (fine)
        step /= kGxNudgeFineFactor;
    switch (key) {
    case gxKey::Left:
        return {-step, 0.0};
    case gxKey::Up:
        return {0.0, step}; // drawing y grows upwards
    case gxKey::Right:
        return {step, 0.0};
    case gxKey::Down:
        return {0.0, -step};
    default:
        return {0.0, 0.0};
    }
}

void gxCadTool::SetCursorTextShown(bool shown) {
    gxSnapManager::Instance().Settings().cursorText = shown;
}

bool gxCadTool::IsCursorTextShown() {
    return gxSnapManager::Instance().Settings().cursorText;
}
