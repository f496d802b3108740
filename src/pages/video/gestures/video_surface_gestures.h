#pragma once

#include "pages/video/gestures/level_adjuster.h"
#include "pages/video/gestures/pointer_tracker.h"
#include "pages/video/gestures/seek_drag.h"
#include "pages/video/gestures/tap_window.h"
#include "pages/video/gestures/two_finger_swipe.h"
#include "utils/event_bus.h"
#include "utils/scheduler.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

class LessonPageGestures;

// Every gesture of the video surface. The view forwards raw pointer events with their ids
// and positions; this object tells taps from drags, runs the tap, two-finger swipe, volume /
// brightness and seek rules, and acts on the lesson through `target` (a QObject implementing
// LessonGestureTarget, normally the lesson controller). A view that recognises gestures
// itself may call tap() and the drag entry points directly instead.
class VideoSurfaceGestures : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *target READ target WRITE setTarget NOTIFY targetChanged)
    // Width of the surface in logical pixels: the right half adjusts the volume.
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    // False once the view is no longer shown: play / pause by tap then does nothing.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    Q_PROPERTY(PointerTracker *pointers READ pointers CONSTANT)
    Q_PROPERTY(TapWindow *taps READ taps CONSTANT)
    Q_PROPERTY(TwoFingerSwipe *swipe READ swipe CONSTANT)
    Q_PROPERTY(LevelAdjuster *levels READ levels CONSTANT)
    Q_PROPERTY(SeekDrag *seek READ seek CONSTANT)
    // The screen's long press, which sees the same fingers: whichever of a drag and a long press is recognised first
    // takes the contact, and the other does not follow (a drag tells it so; a long press stops the drag).
    Q_PROPERTY(LessonPageGestures *pageGestures READ pageGestures WRITE setPageGestures NOTIFY pageGesturesChanged)
public:
    // Movement before a pointer counts as a drag rather than a tap, and the longest press
    // that is still a tap (a longer one belongs to the lesson screen's long press).
    static constexpr qreal kTouchSlop = 18;
    static constexpr qint64 kTapMaxMs = 500;
    static constexpr qint64 kShowPlayButtonDelayMs = 200;

    explicit VideoSurfaceGestures(QObject *parent = nullptr);
    ~VideoSurfaceGestures() override;

    QObject *target() const { return m_target; }
    void setTarget(QObject *target);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool dragging() const { return m_dragging; }
    PointerTracker *pointers() { return &m_pointers; }
    TapWindow *taps() { return &m_taps; }
    TwoFingerSwipe *swipe() { return &m_swipe; }
    LevelAdjuster *levels() { return &m_levels; }
    SeekDrag *seek() { return &m_seek; }
    LessonPageGestures *pageGestures() const;
    void setPageGestures(LessonPageGestures *page);

    Q_INVOKABLE void pointerDown(int id, qreal x, qreal y);
    Q_INVOKABLE void pointerMove(int id, qreal x, qreal y);
    Q_INVOKABLE void pointerUp(int id);
    Q_INVOKABLE void pointerCancel(int id);

    Q_INVOKABLE void tap();
    // Double tap or a tap on the play button.
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void verticalDragStart();
    Q_INVOKABLE void verticalDragUpdate(qreal dy, qreal x);
    Q_INVOKABLE void verticalDragEnd();
    Q_INVOKABLE void horizontalDragStart();
    Q_INVOKABLE void horizontalDragUpdate(qreal x);
    Q_INVOKABLE void horizontalDragEnd();

    // Stops every timer and subscription (the view is being removed).
    Q_INVOKABLE void dispose();

signals:
    void targetChanged();
    void widthChanged();
    void activeChanged();
    void draggingChanged();
    void pageGesturesChanged();
    // Restart the play / pause feedback animation.
    void feedbackRequested();
    void singleTapped();
    void tripleTapped();

private:
    // Blocked: the contact became a long press; it drags nothing until it is lifted.
    enum class Axis { None, Vertical, Horizontal, Blocked };

    void setDragging(bool dragging, Axis kind = Axis::None);
    void onSingleTap();
    void onTripleTap();
    void onAllCancelled();
    void onLongPress();

    QPointer<QObject> m_target;
    QPointer<LessonPageGestures> m_page;
    qreal m_width = 0;
    bool m_active = true;
    bool m_dragging = false;
    Axis m_dragKind = Axis::None;

    PointerTracker m_pointers;
    TapWindow m_taps;
    TwoFingerSwipe m_swipe;
    LevelAdjuster m_levels;
    SeekDrag m_seek;

    // The single-pointer recogniser: the first pointer of a contact may become a tap or a
    // drag along the axis it first leaves the slop on.
    int m_primary = -1;
    QPointF m_downPos;
    qint64 m_downMs = 0;
    bool m_tapCandidate = false;
    Axis m_axis = Axis::None;

    Scheduler::TimerId m_playButtonTimer = 0;
    EventBus::Subscription m_namedEvents;
};
