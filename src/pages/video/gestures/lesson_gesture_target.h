#pragma once

#include <QObject>
#include <QString>
#include <QtPlugin>

// What the lesson gestures do to the lesson. The lesson controller implements it (and lists
// it in Q_INTERFACES) so that a view can hand the controller itself to a gesture object as
// its `target`; tests hand in a small fake.
class LessonGestureTarget
{
public:
    virtual ~LessonGestureTarget() = default;

    // Segments: index of the current one, how many there are (playlist entries) and the
    // "name" of the current one.
    virtual int gestureSegmentIndex() const = 0;
    virtual int gestureSegmentCount() const = 0;
    virtual QString gestureSegmentName() const = 0;
    virtual void gestureNextSegment() = 0;
    virtual void gesturePreviousSegment() = 0;

    // The player, as it reports itself now.
    virtual bool gestureIsPlaying() const = 0;
    virtual void gesturePlay() = 0;
    virtual void gesturePause() = 0;
    virtual qint64 gesturePositionMs() const = 0;
    virtual qint64 gestureDurationMs() const = 0;
    virtual void gestureSeekMs(qint64 positionMs) = 0;

    // The video surface's own actions on lesson state.
    virtual void gestureSetShowPlayButton(bool show) = 0;
    // Hides the tool ring and the catalog panel.
    virtual void gestureHideTools() = 0;
    // Opens the countdown timer panel with `seconds` and, when `closable`, a close button.
    virtual void gestureOpenTimer(int seconds, bool closable) = 0;
};

#define LessonGestureTarget_iid "app.quorin.LessonGestureTarget/1.0"
Q_DECLARE_INTERFACE(LessonGestureTarget, LessonGestureTarget_iid)

// The target behind a QObject property, or nullptr when it does not implement the interface.
inline LessonGestureTarget *lessonGestureTarget(QObject *object)
{
    return object ? qobject_cast<LessonGestureTarget *>(object) : nullptr;
}
