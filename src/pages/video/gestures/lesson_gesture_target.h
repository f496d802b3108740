#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QtPlugin>

// What the lesson gestures ask of the lesson. The lesson controller implements it (and lists it in Q_INTERFACES) so
// that a view can hand the controller itself to a gesture object; tests hand in a small fake. Every gesture object
// of the lesson screen (video surface, slide view, page, and the tool overlay and question screen to come) acts on
// the lesson through this interface only, and the rules that they share live on its far side: a step and the toast
// that names where it landed are the lesson's, not the gesture's.
class LessonGestureTarget
{
public:
    virtual ~LessonGestureTarget() = default;

    // Two fingers moved sideways: +1 asks for the next segment, -1 for the previous one, by the swipe's step rule
    // (the lesson tells the teacher where the step landed, or that there was none). True when it stepped.
    virtual bool gestureStep(int direction) = 0;

    // The player, as it reports itself now.
    virtual bool gestureIsPlaying() const = 0;
    virtual void gesturePlay() = 0;
    virtual void gesturePause() = 0;
    virtual qint64 gesturePositionMs() const = 0;
    virtual qint64 gestureDurationMs() const = 0;
    virtual void gestureSeekMs(qint64 positionMs) = 0;
    // The lesson shows a video segment as video (not its slide, nor an exercise or question activity).
    virtual bool gestureShowsVideo() const = 0;

    // Lesson state the gestures change.
    virtual void gestureSetShowPlayButton(bool show) = 0;
    // Hides the tool ring and the catalog panel.
    virtual void gestureHideTools() = 0;
    // Opens the countdown timer panel with `seconds` and, when `closable`, a close button.
    virtual void gestureOpenTimer(int seconds, bool closable) = 0;
    // A long press at `at`: the tool ring opens there, and the tools' auto-hide starts again.
    virtual void gestureShowRing(QPointF at) = 0;
    // The long press was held: the catalog panel, with its top-left corner at `topLeft`, replaces the ring.
    virtual void gestureShowCatalog(QPointF topLeft) = 0;
};

#define LessonGestureTarget_iid "app.quorin.LessonGestureTarget/2.0"
Q_DECLARE_INTERFACE(LessonGestureTarget, LessonGestureTarget_iid)

// The target behind a QObject property, or nullptr when it does not implement the interface.
inline LessonGestureTarget *lessonGestureTarget(QObject *object)
{
    return object ? qobject_cast<LessonGestureTarget *>(object) : nullptr;
}
