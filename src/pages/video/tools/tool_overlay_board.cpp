// The drawing board: when it opens and closes, the pen and the eraser, the canvas's reports with the stroke log,
// and the board's own gestures (taps, long press, two-finger swipe) with their console lines.
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/gestures/pointer_tracker.h"
#include "pages/video/gestures/two_finger_swipe.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/lesson_tool_target.h"
#include "pages/video/tools/tool_overlay.h"

#include <QDebug>

namespace {
QString offsetText(qreal x, qreal y)
{
    return QStringLiteral("Offset(%1, %2)").arg(DrawingOperation::decimalText(x), DrawingOperation::decimalText(y));
}

void log(const QString &line)
{
    qDebug().noquote() << line;
}
} // namespace

void ToolOverlay::setUpBoardGestures()
{
    // A contact on the board is a tap or ink, never both: the board's taps end where ink begins.
    m_gestures->setTapSlop(DrawingController::kInkDistance);
    m_gestures->setTapMaxMs(DrawingController::kInkDelayMs);
    // A long press is a gesture, not ink: the dot its finger left goes, and it draws no more.
    connect(m_gestures, &LessonPageGestures::longPressingChanged, this, [this] {
        if (m_gestures->longPressing())
            m_drawing->takeContact();
    });
    TapWindow *taps = m_gestures->taps();
    connect(taps, &TapWindow::tapped, this,
            [](int before) { log(QStringLiteral("视频背景单击事件 ") + QString::number(before)); });
    connect(taps, &TapWindow::singleTap, this, [] { log(QStringLiteral("视频背景单击事件")); });
    connect(taps, &TapWindow::doubleTap, this, [] { log(QStringLiteral("视频背景双击事件")); });
    connect(taps, &TapWindow::tripleTap, this, [] { log(QStringLiteral("视频背景三击事件")); });
    connect(m_swipe, &TwoFingerSwipe::horizontalMove, this, [] { log(QStringLiteral("双指左右滑动")); });
}

void ToolOverlay::openDrawboard()
{
    if (m_disposed)
        return;
    setBoardOpen(true);
}

void ToolOverlay::closeDrawboard()
{
    log(QStringLiteral("关闭画布"));
    if (m_disposed)
        return;
    // A stroke under way when the board goes (a key, a step) ends where it was: its ink stays, and its up is logged.
    if (m_drawing->drawing()) {
        const QPointF last = m_drawing->current().points.last();
        m_operation.addUp(last.x(), last.y());
        m_drawing->endStroke();
    }
    setBoardOpen(false);
    // Fingers on a board that went away are lifted as far as its gestures are concerned: the layer that would have
    // heard them lifted goes with the board.
    m_pointers->clear();
    m_gestures->releaseAll();
}

void ToolOverlay::cancelBrush()
{
    setSelectedColor(-1);
    disableBrush();
    closeDrawboard();
}

void ToolOverlay::enableBrush(const QColor &color)
{
    m_drawing->setStyle(DrawingController::kPenWidth, color);
}

void ToolOverlay::disableBrush()
{
    if (LessonToolTarget *l = lesson())
        l->toolSetDrawMode(2);
    m_drawing->setStyle(0, QColor(Qt::transparent));
}

void ToolOverlay::applyColor(int index)
{
    const QColor colour = penColor(index);
    m_drawing->setStyle(DrawingController::kPenWidth, colour);
    m_drawing->setPaintContent(DrawingController::SimpleLine);
    m_operation.addColor(colour);
    enableBrush(colour);
}

void ToolOverlay::setUpEraser()
{
    m_drawing->setStyle(DrawingController::kEraserWidth);
    m_drawing->setPaintContent(DrawingController::Eraser);
    m_operation.addErase();
}

void ToolOverlay::clearBoard()
{
    m_drawing->clear();
}

void ToolOverlay::boardPointerDown(qreal x, qreal y)
{
    log(QStringLiteral("Pointer down: ") + offsetText(x, y));
    m_operation.addDown(x, y);
    m_gestures->notATap();
}

void ToolOverlay::boardPointerMove(qreal x, qreal y)
{
    log(QStringLiteral("Pointer move: ") + offsetText(x, y));
    setCursor(QPointF(x, y));
}

void ToolOverlay::boardPointerUp(qreal x, qreal y)
{
    m_operation.addUp(x, y);
}

void ToolOverlay::boardPointerAt(qreal x, qreal y)
{
    setCursor(QPointF(x, y));
}

void ToolOverlay::layerPointerDown(int id, qreal x, qreal y)
{
    if (m_disposed)
        return;
    m_pointers->pointerDown(id, x, y);
    m_gestures->pointerDown(id, x, y);
}

void ToolOverlay::layerPointerMove(int id, qreal x, qreal y)
{
    if (m_disposed)
        return;
    m_pointers->pointerMove(id, x, y);
    m_gestures->pointerMove(id, x, y);
}

void ToolOverlay::layerPointerUp(int id, qreal x, qreal y)
{
    if (m_disposed)
        return;
    m_pointers->pointerUp(id);
    m_gestures->pointerUp(id, x, y);
}

void ToolOverlay::layerPointerCancel(int id)
{
    if (m_disposed)
        return;
    m_pointers->pointerCancel(id);
    m_gestures->pointerCancel(id);
}
