#include "pages/video/tools/tool_overlay.h"

#include "components/toast.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/gestures/pointer_tracker.h"
#include "pages/video/gestures/two_finger_swipe.h"
#include "pages/video/tools/catalog_placement.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/lesson_tool_target.h"
#include "pages/video/tools/ring_hit_test.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>

namespace {
void plainToast(const QString &message)
{
    Toast::show(message, false, 50, 200);
}

QString offsetText(qreal x, qreal y)
{
    return QStringLiteral("Offset(%1, %2)").arg(DrawingOperation::decimalText(x), DrawingOperation::decimalText(y));
}
} // namespace

ToolOverlay::ToolOverlay(QObject *parent)
    : QObject(parent),
      m_drawing(new DrawingController(this)),
      m_gestures(new LessonPageGestures(this)),
      m_pointers(new PointerTracker(this)),
      m_swipe(new TwoFingerSwipe(this))
{
    m_pointers->setLogPointers(true);
    m_pointers->setSwipe(m_swipe);
    m_gestures->setCatalogPlacement([this](QPointF) { return catalogPlacement(); });
    // A long press is a gesture, not ink: the dot its finger left goes.
    connect(m_gestures, &LessonPageGestures::longPressingChanged, this, [this] {
        if (m_gestures->longPressing())
            m_drawing->cancelStroke();
    });
    // A swipe that changed the segment closes the board and ends eraser mode; the colour stays chosen.
    connect(m_swipe, &TwoFingerSwipe::stepped, this, [this] {
        endEraser();
        closeDrawboard();
    });
}

ToolOverlay::~ToolOverlay()
{
    dispose();
}

QObject *ToolOverlay::controller() const
{
    return m_controller.data();
}

void ToolOverlay::setController(QObject *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    m_gestures->setController(controller);
    m_swipe->setTarget(controller);
    if (controller && lessonToolTarget(controller)) {
        connect(controller, SIGNAL(videoStausChanged()), this, SLOT(onVideoStausChanged()));
        connect(controller, SIGNAL(isPPTChanged()), this, SLOT(onIsPPTChanged()));
        setUpBoard();
    }
    emit controllerChanged();
}

LessonToolTarget *ToolOverlay::lesson() const
{
    return m_disposed ? nullptr : lessonToolTarget(m_controller.data());
}

void ToolOverlay::setUpBoard()
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    l->toolSetDrawingBoard(m_drawing);
    if (m_setUp)
        return;
    m_setUp = true;
    m_operation.addColor(DrawingController::kInitialColor);
}

void ToolOverlay::onVideoStausChanged()
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    qDebug().noquote() << QStringLiteral("videoStaus changed to: ") + QString::number(l->toolVideoStaus());
    if (inQuestionOrExercise()) {
        closeDrawboard();
        setSelectedColor(-1);
    }
}

// The slide / video side button names the side shown, whoever switched it.
void ToolOverlay::onIsPPTChanged()
{
    if (LessonToolTarget *l = lesson())
        setVideoMode(!l->toolIsPPT());
}

bool ToolOverlay::inQuestionOrExercise() const
{
    LessonToolTarget *l = lesson();
    return l && (l->toolVideoStaus() == 1 || l->toolVideoStaus() == 3);
}

// ---- state ----

void ToolOverlay::setSelectedFunction(int index)
{
    if (index == m_selectedFunction)
        return;
    m_selectedFunction = index;
    emit selectedFunctionIndexChanged();
}

void ToolOverlay::setSelectedColor(int index)
{
    if (index == m_selectedColor)
        return;
    m_selectedColor = index;
    emit selectedColorIndexChanged();
}

void ToolOverlay::setVideoMode(bool on)
{
    if (on == m_isVideoMode)
        return;
    m_isVideoMode = on;
    emit isVideoModeChanged();
}

void ToolOverlay::setBoardOpen(bool open)
{
    if (open == m_boardOpen)
        return;
    m_boardOpen = open;
    emit isBoardOpenChanged();
}

void ToolOverlay::setScreenWidth(qreal w)
{
    if (qFuzzyCompare(w + 1, m_screenWidth + 1))
        return;
    m_screenWidth = w;
    m_gestures->setScreenWidth(w);
    emit screenChanged();
}

void ToolOverlay::setScreenHeight(qreal h)
{
    if (qFuzzyCompare(h + 1, m_screenHeight + 1))
        return;
    m_screenHeight = h;
    m_gestures->setScreenHeight(h);
    emit screenChanged();
}

void ToolOverlay::setPanelWidth(qreal w)
{
    if (qFuzzyCompare(w + 1, m_panelWidth + 1))
        return;
    m_panelWidth = w;
    m_gestures->setPanelWidth(w);
    emit screenChanged();
}

void ToolOverlay::setPanelHeight(qreal h)
{
    if (qFuzzyCompare(h + 1, m_panelHeight + 1))
        return;
    m_panelHeight = h;
    emit screenChanged();
}

QColor ToolOverlay::penColor(int index)
{
    static const QRgb colours[] = {0xFFFF3838, 0xFFFFF838, 0xFF47FF38, 0xFF00D3FF};
    return index >= 0 && index < 4 ? QColor::fromRgba(colours[index]) : QColor(Qt::transparent);
}

QString ToolOverlay::brushIconFor(int index)
{
    static const char *names[] = {"brush_red", "brush_yellow", "brush_green", "brush_blue"};
    if (index < 0 || index >= 4)
        return QStringLiteral("assets/images/brush_unselected.png");
    return QStringLiteral("assets/images/%1.png").arg(QLatin1String(names[index]));
}

QString ToolOverlay::brushIcon() const
{
    return brushIconFor(m_selectedColor);
}

QString ToolOverlay::brushLabel() const
{
    return m_selectedColor == -1 ? QStringLiteral("画笔") : QStringLiteral("取消画笔");
}

QString ToolOverlay::speedText(double speed)
{
    QString text = QString::number(speed, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return QStringLiteral("x") + text;
}

// ---- the ring ----

int ToolOverlay::functionIndexAt(qreal x, qreal y)
{
    if (m_selectedFunction == RingHitTest::kClear)
        clearBoard();
    else if (m_selectedFunction == RingHitTest::kEraser)
        setUpEraser();
    // Those two have done their part: the tap is read against the main ring.
    const int selected = (m_selectedFunction == RingHitTest::kClear || m_selectedFunction == RingHitTest::kEraser)
                             ? -1
                             : m_selectedFunction;
    const RingHitTest::Result hit = RingHitTest::locate(QPointF(x, y), selected);
    for (const QString &line : hit.log)
        qDebug().noquote() << line;
    if (!hit.code)
        return -1;
    if (*hit.code >= RingHitTest::kColorBase && *hit.code < RingHitTest::kMoreBase)
        applyColor(*hit.code - RingHitTest::kColorBase);
    return *hit.code;
}

void ToolOverlay::tapRing(qreal x, qreal y)
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    l->toolRestartAutoHide(true);
    const int code = functionIndexAt(x, y);
    if (code < 0) {
        qDebug().noquote() << QStringLiteral("其他功能: null");
        l->toolShowRing(false);
        l->toolShowCatalog(false);
    } else if (code < RingHitTest::kColorBase) {
        qDebug().noquote() << QStringLiteral("=======点击主功能索引: ") + QString::number(code);
        selectFunction(code);
    } else if (code < RingHitTest::kMoreBase) {
        qDebug().noquote() << QStringLiteral("====点击颜色索引: ") + QString::number(code);
        selectColor(code - RingHitTest::kColorBase);
    } else {
        qDebug().noquote() << QStringLiteral("====点击更多功能索引: ") + QString::number(code);
        selectMoreFunction(code - RingHitTest::kMoreBase);
    }
}

void ToolOverlay::tapCentre()
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    if (l->toolVideoStaus() == 0 && !l->toolIsPPT())
        l->toolPlayOrPause();
    else
        plainToast(QStringLiteral("当前不是视频模式"));
}

void ToolOverlay::closeMoreFunction()
{
    if (LessonToolTarget *l = lesson())
        l->toolShowCatalog(false);
}

// A later choice takes over the highlight; its own delay, not an earlier one's, takes it away.
void ToolOverlay::deselectLater()
{
    if (m_deselectTimer)
        Scheduler::instance()->cancel(m_deselectTimer);
    m_deselectTimer = Scheduler::instance()->singleShot(kDeselectMs, this, [this] {
        m_deselectTimer = 0;
        if (!m_disposed)
            setSelectedFunction(-1);
    });
}

void ToolOverlay::endEraser()
{
    LessonToolTarget *l = lesson();
    if (l && l->toolDrawMode() == 1)
        l->toolSetDrawMode(2);
}

void ToolOverlay::selectFunction(int index)
{
    LessonToolTarget *l = lesson();
    if (!l || index < 0 || index >= RingHitTest::kFunctionCount)
        return;
    l->toolRestartAutoHide(true);
    // Only the functions that deselect themselves later leave a pending deselect running.
    if (m_deselectTimer) {
        Scheduler::instance()->cancel(m_deselectTimer);
        m_deselectTimer = 0;
    }
    switch (index) {
    case RingHitTest::kClear:
        clearBoard();
        endEraser();
        closeMoreFunction();
        l->toolShowRing(false);
        l->toolShowCatalog(false);
        deselectLater();
        break;
    case RingHitTest::kBrush:
        closeMoreFunction();
        if (m_selectedColor != -1) {
            setSelectedColor(-1);
            disableBrush();
            l->toolShowRing(false);
            l->toolShowCatalog(false);
        }
        break;
    case RingHitTest::kNext:
    case RingHitTest::kPrevious: {
        const bool next = index == RingHitTest::kNext;
        if (l->toolStep(next ? 1 : -1, next ? QStringLiteral("当前课程已结束") : QString(), false)) {
            endEraser();
            if (inQuestionOrExercise()) {
                setSelectedColor(-1);
                closeDrawboard();
            }
        }
        closeMoreFunction();
        deselectLater();
        break;
    }
    case RingHitTest::kCatalog:
        l->toolShowCatalog(true);
        l->toolShowRing(false);
        l->toolRestartAutoHide(false);
        l->toolSetCatalogPosition(catalogPlacement());
        deselectLater();
        break;
    case RingHitTest::kMore:
        l->toolShowCatalog(false);
        break;
    case RingHitTest::kTimer:
        l->toolOpenTimer(kTimerSeconds, true);
        closeMoreFunction();
        l->toolShowRing(false);
        l->toolShowCatalog(false);
        deselectLater();
        break;
    case RingHitTest::kEraser:
        if (l->toolDrawMode() != 1)
            l->toolSetDrawMode(1);
        setUpEraser();
        l->toolShowRing(false);
        setSelectedColor(-1);
        closeMoreFunction();
        deselectLater();
        break;
    }
    setSelectedFunction(index);
}

void ToolOverlay::selectColor(int index)
{
    LessonToolTarget *l = lesson();
    if (!l || index < 0 || index >= 4 || inQuestionOrExercise())
        return;
    if (index == m_selectedColor) {
        setSelectedColor(-1);
        disableBrush();
        return;
    }
    setSelectedColor(index);
    l->toolSetDrawMode(0);
    openDrawboard();
    l->toolShowRing(false);
    l->toolShowCatalog(false);
    l->toolPause();
}

void ToolOverlay::selectMoreFunction(int index)
{
    LessonToolTarget *l = lesson();
    if (!l)
        return;
    switch (index) {
    case 0:
        l->toolLeaveLesson();
        break;
    case 1:
        if (l->toolVideoStaus() != 0)
            Toast::show(QStringLiteral("当前模式暂不支持切换清晰度"));
        else
            l->toolChangeQuality();
        break;
    case 2:
        if (l->toolVideoStaus() != 0)
            Toast::show(QStringLiteral("当前模式暂不支持倍速切换"));
        else
            l->toolChangeSpeed();
        break;
    case 3:
        if (l->toolSegmentName().contains(kLecture)) {
            Toast::show(QStringLiteral("当前环节不支持PPT模式"));
            break;
        }
        setVideoMode(!m_isVideoMode);
        clearBoard();
        if (l->toolVideoStaus() == 0) {
            if (m_isVideoMode)
                l->toolShowVideo();
            else
                l->toolShowSlide();
        }
        break;
    default:
        break;
    }
}

void ToolOverlay::dragRing(qreal dx, qreal dy)
{
    // From where the ring is seen: a ring kept on the screen moves at once, not after the drag has made up the way.
    const qreal half = RingHitTest::kCentre;
    if (LessonToolTarget *l = lesson())
        l->toolSetRingPosition(ringOrigin(l->toolRingPosition()) + QPointF(half + dx, half + dy));
}

void ToolOverlay::dragCatalog(qreal dx, qreal dy)
{
    if (LessonToolTarget *l = lesson())
        l->toolSetCatalogPosition(l->toolCatalogPosition() + QPointF(dx, dy));
}

QPointF ToolOverlay::ringOrigin(QPointF centre) const
{
    const qreal half = RingHitTest::kCentre;
    // The more sub-ring reaches this far beyond the ring area.
    const qreal overflow = 10;
    auto keep = [&](qreal v, qreal screen) {
        const qreal low = overflow;
        const qreal high = screen - 2 * half - overflow;
        return high < low ? (screen - 2 * half) / 2 : std::clamp(v, low, high);
    };
    return QPointF(keep(centre.x() - half, m_screenWidth), keep(centre.y() - half, m_screenHeight));
}

QPointF ToolOverlay::catalogPlacement() const
{
    LessonToolTarget *l = lesson();
    const QPointF centre = l ? l->toolRingPosition() : QPointF();
    return CatalogPlacement::place(centre, QSizeF(m_screenWidth, m_screenHeight), m_panelWidth, m_panelHeight);
}

// ---- the board ----

void ToolOverlay::openDrawboard()
{
    if (m_disposed)
        return;
    setBoardOpen(true);
}

void ToolOverlay::closeDrawboard()
{
    qDebug().noquote() << QStringLiteral("关闭画布");
    if (m_disposed)
        return;
    setBoardOpen(false);
    // Fingers on a board that went away are lifted as far as its gestures are concerned: the layer that would have
    // heard them lifted goes with the board.
    m_pointers->clear();
    m_gestures->releaseAll();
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
    qDebug().noquote() << QStringLiteral("Pointer down: ") + offsetText(x, y);
    m_operation.addDown(x, y);
}

void ToolOverlay::boardPointerMove(qreal x, qreal y)
{
    qDebug().noquote() << QStringLiteral("Pointer move: ") + offsetText(x, y);
    const QPointF at(x, y);
    if (at == m_cursor)
        return;
    m_cursor = at;
    emit cursorPositionChanged();
}

void ToolOverlay::boardPointerUp(qreal x, qreal y)
{
    m_operation.addUp(x, y);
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

void ToolOverlay::dispose()
{
    if (m_disposed)
        return;
    qDebug().noquote() << QStringLiteral("videotool dispose");
    if (LessonToolTarget *l = lesson())
        l->toolSetDrawingBoard(nullptr);
    m_disposed = true;
    if (m_deselectTimer)
        Scheduler::instance()->cancel(m_deselectTimer);
    m_deselectTimer = 0;
    m_gestures->dispose();
    m_swipe->reset();
    m_pointers->clear();
    m_drawing->dispose();
}
