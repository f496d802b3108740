#include "pages/video/gestures/video_surface_gestures.h"

#include "pages/video/gestures/lesson_gesture_target.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/gestures/lesson_tap_rules.h"

#include <cmath>
#include <utility>

VideoSurfaceGestures::VideoSurfaceGestures(QObject *parent)
    : QObject(parent)
{
    m_pointers.setLogPointers(true);
    m_pointers.setSwipe(&m_swipe);
    connect(&m_pointers, &PointerTracker::allCancelled, this, &VideoSurfaceGestures::onAllCancelled);
    connect(&m_taps, &TapWindow::singleTap, this, &VideoSurfaceGestures::onSingleTap);
    connect(&m_taps, &TapWindow::doubleTap, this, &VideoSurfaceGestures::togglePlayPause);
    connect(&m_taps, &TapWindow::tripleTap, this, &VideoSurfaceGestures::onTripleTap);
    m_levels.attach();
    // Views of a segment listen for named application events; none carries anything for the
    // video surface yet.
    m_namedEvents = EventBus::instance().on<NamedEvent>([](const NamedEvent &) {});
}

VideoSurfaceGestures::~VideoSurfaceGestures()
{
    dispose();
}

void VideoSurfaceGestures::setTarget(QObject *target)
{
    if (m_target == target)
        return;
    m_target = target;
    m_swipe.setTarget(target);
    m_seek.setTarget(target);
    emit targetChanged();
}

LessonPageGestures *VideoSurfaceGestures::pageGestures() const
{
    return m_page.data();
}

void VideoSurfaceGestures::setPageGestures(LessonPageGestures *page)
{
    if (m_page == page)
        return;
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    if (page)
        connect(page, &LessonPageGestures::longPressingChanged, this, [this] {
            if (m_page && m_page->longPressing())
                onLongPress();
        });
    emit pageGesturesChanged();
}

// The finger held still long enough to open the ring: what it does next moves no level and seeks nowhere.
void VideoSurfaceGestures::onLongPress()
{
    if (m_primary == -1)
        return;
    m_tapCandidate = false;
    if (m_dragKind == Axis::Horizontal)
        m_seek.abandon();
    if (m_dragging)
        setDragging(false);
    m_axis = Axis::Blocked;
}

void VideoSurfaceGestures::setWidth(qreal width)
{
    if (qFuzzyCompare(width + 1, m_width + 1))
        return;
    m_width = width;
    emit widthChanged();
}

void VideoSurfaceGestures::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

void VideoSurfaceGestures::pointerDown(int id, qreal x, qreal y)
{
    m_pointers.pointerDown(id, x, y);
    if (m_pointers.count() == 1) {
        m_primary = id;
        m_downPos = QPointF(x, y);
        m_downMs = Scheduler::instance()->nowMs();
        m_tapCandidate = true;
        m_axis = Axis::None;
    } else {
        m_tapCandidate = false; // a contact of several fingers is never a tap
        // A seek built by one finger is not the teacher's once a second one lands (a two-finger swipe is starting):
        // dropped as if its pointer had been cancelled, overlay and all.
        if (m_dragKind == Axis::Horizontal) {
            m_seek.abandon();
            setDragging(false);
        }
    }
}

void VideoSurfaceGestures::pointerMove(int id, qreal x, qreal y)
{
    if (!m_pointers.contains(id))
        return;
    const QPointF previous = m_pointers.position(id);
    m_pointers.pointerMove(id, x, y);
    if (id != m_primary)
        return;

    if (m_axis == Axis::Blocked)
        return;
    if (m_axis == Axis::None) {
        const QPointF travelled = QPointF(x, y) - m_downPos;
        if (std::abs(travelled.y()) > kTouchSlop) {
            m_axis = Axis::Vertical;
            m_tapCandidate = false;
            verticalDragStart();
        } else if (std::abs(travelled.x()) > kTouchSlop) {
            m_axis = Axis::Horizontal;
            m_tapCandidate = false;
            horizontalDragStart();
        }
        // From here the drag owns the finger: the screen's long press must not open the ring under it.
        if (m_axis != Axis::None && m_dragging && m_page)
            m_page->dragBegan();
        return; // the movement within the slop is not part of the drag
    }
    if (m_axis == Axis::Vertical)
        verticalDragUpdate(y - previous.y(), x);
    else
        horizontalDragUpdate(x);
}

void VideoSurfaceGestures::pointerUp(int id)
{
    if (!m_pointers.contains(id))
        return;
    m_pointers.pointerUp(id);
    if (id != m_primary)
        return;
    m_primary = -1;
    const Axis axis = std::exchange(m_axis, Axis::None);
    if (axis == Axis::Vertical)
        verticalDragEnd();
    else if (axis == Axis::Horizontal)
        horizontalDragEnd();
    else if (m_tapCandidate && Scheduler::instance()->nowMs() - m_downMs <= kTapMaxMs)
        tap();
    m_tapCandidate = false;
}

void VideoSurfaceGestures::pointerCancel(int id)
{
    if (!m_pointers.contains(id))
        return;
    if (id == m_primary) {
        m_primary = -1;
        m_axis = Axis::None;
        m_tapCandidate = false;
    }
    m_pointers.pointerCancel(id);
}

void VideoSurfaceGestures::onAllCancelled()
{
    if (m_dragKind == Axis::Horizontal)
        m_seek.abandon();
    setDragging(false);
}

void VideoSurfaceGestures::tap()
{
    m_taps.tap();
}

void VideoSurfaceGestures::onSingleTap()
{
    LessonTapRules::singleTap(lessonGestureTarget(m_target));
    emit singleTapped();
}

void VideoSurfaceGestures::onTripleTap()
{
    LessonTapRules::tripleTap(lessonGestureTarget(m_target));
    emit tripleTapped();
}

void VideoSurfaceGestures::togglePlayPause()
{
    LessonGestureTarget *lesson = lessonGestureTarget(m_target);
    if (!m_active || !lesson)
        return;
    Scheduler::instance()->cancel(m_playButtonTimer);
    m_playButtonTimer = 0;
    if (lesson->gestureIsPlaying()) {
        lesson->gesturePause();
        m_playButtonTimer = Scheduler::instance()->singleShot(kShowPlayButtonDelayMs, this, [this]() {
            m_playButtonTimer = 0;
            if (LessonGestureTarget *still = lessonGestureTarget(m_target))
                still->gestureSetShowPlayButton(true);
        });
    } else {
        lesson->gesturePlay();
        lesson->gestureSetShowPlayButton(false);
    }
    emit feedbackRequested();
}

void VideoSurfaceGestures::verticalDragStart()
{
    if (m_pointers.multiTouch() || m_dragging)
        return;
    setDragging(true, Axis::Vertical);
}

void VideoSurfaceGestures::verticalDragUpdate(qreal dy, qreal x)
{
    if (!m_dragging || m_dragKind != Axis::Vertical || m_pointers.multiTouch())
        return;
    m_levels.dragBy(dy, x, m_width);
}

void VideoSurfaceGestures::verticalDragEnd()
{
    if (!m_dragging || m_dragKind != Axis::Vertical)
        return;
    setDragging(false);
}

void VideoSurfaceGestures::horizontalDragStart()
{
    if (m_pointers.multiTouch() || m_dragging)
        return;
    setDragging(true, Axis::Horizontal);
    m_seek.start();
}

void VideoSurfaceGestures::horizontalDragUpdate(qreal x)
{
    if (!m_dragging || m_dragKind != Axis::Horizontal || m_pointers.multiTouch())
        return;
    m_seek.update(x);
}

void VideoSurfaceGestures::horizontalDragEnd()
{
    // The end is taken even when a second finger joined meanwhile: a drag that could not end
    // would keep every later drag from starting.
    if (!m_dragging || m_dragKind != Axis::Horizontal)
        return;
    m_seek.finish();
    setDragging(false);
}

void VideoSurfaceGestures::dispose()
{
    m_active = false;
    m_taps.reset();
    m_swipe.reset();
    m_levels.detach();
    m_seek.abandon();
    m_pointers.clear();
    if (m_playButtonTimer)
        Scheduler::instance()->cancel(m_playButtonTimer);
    m_playButtonTimer = 0;
    m_namedEvents.cancel();
}

void VideoSurfaceGestures::setDragging(bool dragging, Axis kind)
{
    m_dragKind = dragging ? kind : Axis::None;
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    emit draggingChanged();
}
