#include "pages/video/tools/tool_overlay.h"

#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/gestures/pointer_tracker.h"
#include "pages/video/gestures/two_finger_swipe.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/lesson_tool_target.h"

#include <QDebug>

// The overlay's own state and its wiring to the lesson; the ring, the board and the panels each have a file of their
// own (tool_overlay_ring.cpp, tool_overlay_board.cpp, tool_overlay_panels.cpp).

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
    setUpBoardGestures();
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
        connect(controller, SIGNAL(seekIndexChanged()), this, SLOT(onSeekIndexChanged()));
        // The slide / video side button names the side shown, whoever switched it.
        connect(controller, SIGNAL(isPPTChanged()), this, SIGNAL(isVideoModeChanged()));
        setUpBoard();
    }
    emit controllerChanged();
    emit isVideoModeChanged();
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

// Whatever stepped (the ring, a swipe, the catalog, the end of a video), the board of the segment left behind goes
// with it: otherwise it would lie over the next segment, taking every pointer, with nothing drawn on it.
void ToolOverlay::onSeekIndexChanged()
{
    if (!lesson())
        return;
    endEraser();
    if (m_boardOpen || m_selectedColor != -1) {
        setSelectedColor(-1);
        closeDrawboard();
    }
}

bool ToolOverlay::inQuestionOrExercise() const
{
    LessonToolTarget *l = lesson();
    return l && (l->toolVideoStaus() == 1 || l->toolVideoStaus() == 3);
}

bool ToolOverlay::isVideoMode() const
{
    LessonToolTarget *l = lesson();
    return !l || !l->toolIsPPT();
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

void ToolOverlay::setBoardOpen(bool open)
{
    if (open == m_boardOpen)
        return;
    m_boardOpen = open;
    emit isBoardOpenChanged();
}

void ToolOverlay::setCursor(QPointF at)
{
    if (at == m_cursor)
        return;
    m_cursor = at;
    emit cursorPositionChanged();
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
