#include "pages/video/gestures/lesson_page_gestures.h"

#include "app/design_scale.h"
#include "pages/video/gestures/lesson_gesture_target.h"
#include "pages/video/gestures/lesson_tap_rules.h"
#include "pages/video/gestures/video_surface_gestures.h"

#include <QDebug>
#include <QLineF>

#include <algorithm>

LessonPageGestures::LessonPageGestures(QObject *parent)
    : QObject(parent),
      m_tapSlop(VideoSurfaceGestures::kTouchSlop)
{
    // Until the screen reports its own size, assume the window's.
    DesignScale *scale = DesignScale::instance();
    m_screenWidth = scale->windowWidth();
    m_screenHeight = scale->windowHeight();
    m_panelWidth = scale->w(kDesignPanelWidth);

    connect(&m_taps, &TapWindow::singleTap, this, &LessonPageGestures::onSingleTap);
    connect(&m_taps, &TapWindow::doubleTap, this, &LessonPageGestures::onDoubleTap);
    connect(&m_taps, &TapWindow::tripleTap, this, &LessonPageGestures::onTripleTap);
}

LessonPageGestures::~LessonPageGestures()
{
    dispose();
}

QObject *LessonPageGestures::controller() const
{
    return m_controller.data();
}

void LessonPageGestures::setController(QObject *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
}

void LessonPageGestures::setCountTaps(bool count)
{
    if (count == m_countTaps)
        return;
    m_countTaps = count;
    // Taps counted for a view that is no longer shown must not act on the one that replaced it.
    if (!count)
        m_taps.reset();
    emit countTapsChanged();
}

void LessonPageGestures::setScreenWidth(qreal width)
{
    if (qFuzzyCompare(width + 1, m_screenWidth + 1))
        return;
    m_screenWidth = width;
    emit screenWidthChanged();
}

void LessonPageGestures::setScreenHeight(qreal height)
{
    if (qFuzzyCompare(height + 1, m_screenHeight + 1))
        return;
    m_screenHeight = height;
    emit screenHeightChanged();
}

void LessonPageGestures::setPanelWidth(qreal width)
{
    if (qFuzzyCompare(width + 1, m_panelWidth + 1))
        return;
    m_panelWidth = width;
    emit panelWidthChanged();
}

void LessonPageGestures::setPanelHeight(qreal height)
{
    if (qFuzzyCompare(height + 1, m_panelHeight + 1))
        return;
    m_panelHeight = height;
    emit panelHeightChanged();
}

LessonGestureTarget *LessonPageGestures::lesson() const
{
    return m_disposed ? nullptr : lessonGestureTarget(m_controller.data());
}

// ---- recognition ----

void LessonPageGestures::pointerDown(int id, qreal x, qreal y, bool ownTap)
{
    if (m_disposed || m_down.contains(id))
        return;
    const bool firstOfContact = m_down.isEmpty();
    m_down.insert(id);
    if (!firstOfContact) {
        dropCandidate(); // several fingers are neither a tap nor a long press
        return;
    }
    m_primary = id;
    m_downPos = QPointF(x, y);
    m_downMs = Scheduler::instance()->nowMs();
    m_candidate = true;
    m_candidateOwnTap = ownTap;
    m_tapRefused = false;
    m_recognitionTimer = Scheduler::instance()->singleShot(kLongPressMs, this, [this]() { recognise(); });
}

void LessonPageGestures::pointerMove(int id, qreal x, qreal y)
{
    if (m_disposed || id != m_primary || !m_candidate)
        return;
    if (QLineF(m_downPos, QPointF(x, y)).length() > m_tapSlop)
        dropCandidate();
}

void LessonPageGestures::pointerUp(int id, qreal x, qreal y)
{
    if (m_disposed || !m_down.contains(id))
        return;
    pointerMove(id, x, y); // a release beyond the slop is a drag that ended, not a tap
    m_down.remove(id);
    if (id != m_primary)
        return;
    m_primary = -1;
    if (m_longPressing) {
        finishLongPress();
    } else if (m_candidate) {
        const bool quick = Scheduler::instance()->nowMs() - m_downMs <= m_tapMaxMs;
        dropCandidate();
        if (quick && !m_tapRefused && !m_candidateOwnTap)
            tap();
    }
}

void LessonPageGestures::notATap()
{
    m_tapRefused = true;
}

void LessonPageGestures::dragBegan()
{
    if (m_disposed || m_longPressing)
        return;
    dropCandidate();
}

void LessonPageGestures::pointerCancel(int id)
{
    if (m_disposed || !m_down.remove(id) || id != m_primary)
        return;
    m_primary = -1;
    dropCandidate();
    // A finger taken away by the system is gone as surely as a lifted one: the catalog must not follow it.
    if (m_longPressing)
        finishLongPress();
}

void LessonPageGestures::dropCandidate()
{
    m_candidate = false;
    if (m_recognitionTimer)
        Scheduler::instance()->cancel(m_recognitionTimer);
    m_recognitionTimer = 0;
}

void LessonPageGestures::recognise()
{
    m_recognitionTimer = 0;
    if (!m_candidate)
        return;
    m_candidate = false;
    startLongPress(m_downPos);
}

// ---- long press ----

void LessonPageGestures::longPressAt(qreal x, qreal y)
{
    if (m_disposed)
        return;
    // The press is already being recognised by the view that handed it over.
    dropCandidate();
    startLongPress(QPointF(x, y));
}

void LessonPageGestures::longPressEnd()
{
    if (m_disposed)
        return;
    finishLongPress();
}

void LessonPageGestures::startLongPress(QPointF at)
{
    m_pressPoint = at;
    setLongPressing(true);
    if (LessonGestureTarget *l = lesson())
        l->gestureShowRing(at);
    if (m_catalogTimer)
        Scheduler::instance()->cancel(m_catalogTimer);
    m_catalogTimer = Scheduler::instance()->singleShot(kCatalogDelayMs, this, [this]() { showCatalog(); });
}

void LessonPageGestures::finishLongPress()
{
    // The ring (or the catalog) stays open; only the change from ring to catalog is called off.
    if (m_catalogTimer)
        Scheduler::instance()->cancel(m_catalogTimer);
    m_catalogTimer = 0;
    setLongPressing(false);
}

void LessonPageGestures::showCatalog()
{
    m_catalogTimer = 0;
    LessonGestureTarget *l = lesson();
    if (!l)
        return;
    l->gestureShowCatalog(m_placement ? m_placement(m_pressPoint)
                                      : catalogPositionFor(m_pressPoint, QSizeF(m_screenWidth, m_screenHeight),
                                                           m_panelWidth, m_panelHeight));
}

QPointF LessonPageGestures::catalogPositionFor(QPointF press, QSizeF screen, qreal panelWidth, qreal panelHeight)
{
    const qreal x = press.x();
    const qreal w = screen.width();
    const qreal p = panelWidth;

    qreal left;
    if (x + p <= w)
        left = x;
    else if (x - p >= 0)
        left = x - p;
    else
        left = w - p;
    if (left < x && x < left + p)
        left = p <= x ? x - p : x;
    // On a screen narrower than the panel the left edge wins.
    left = std::max<qreal>(0, std::min(left, w - p));

    // The panel is as tall as it is drawn (800 design units), which at 1920 × 1080 is more than kCatalogHeight.
    qreal top = std::max<qreal>(0, press.y() - kCatalogRaise);
    if (top + panelHeight > screen.height())
        top = std::max<qreal>(0, screen.height() - panelHeight);

    qDebug().noquote() << "菜单位置: top=" + QString::number(top);
    qDebug().noquote() << "菜单位置: left=" + QString::number(left);
    return QPointF(left, top);
}

// ---- taps ----

void LessonPageGestures::tap()
{
    if (m_disposed || !m_countTaps)
        return;
    m_taps.tap();
}

void LessonPageGestures::onSingleTap()
{
    LessonTapRules::singleTap(lesson());
}

// Only where the video surface's state is shown; the views that count page taps have nothing to play.
void LessonPageGestures::onDoubleTap()
{
    LessonGestureTarget *l = lesson();
    if (!l || !l->gestureShowsVideo())
        return;
    if (l->gestureIsPlaying())
        l->gesturePause();
    else
        l->gesturePlay();
}

void LessonPageGestures::onTripleTap()
{
    LessonTapRules::tripleTap(lesson());
}

// ---- lifetime ----

void LessonPageGestures::releaseAll()
{
    dropCandidate();
    m_down.clear();
    m_primary = -1;
    if (m_longPressing)
        finishLongPress();
}

void LessonPageGestures::dispose()
{
    m_disposed = true;
    m_taps.reset();
    dropCandidate();
    if (m_catalogTimer)
        Scheduler::instance()->cancel(m_catalogTimer);
    m_catalogTimer = 0;
    m_down.clear();
    m_primary = -1;
    setLongPressing(false);
}

void LessonPageGestures::setLongPressing(bool on)
{
    if (on == m_longPressing)
        return;
    m_longPressing = on;
    emit longPressingChanged();
}
