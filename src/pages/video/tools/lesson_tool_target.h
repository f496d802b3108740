#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QtPlugin>

#include <nlohmann/json.hpp>

class DrawingController;

// What the classroom tools (tool ring, drawing board, catalog panel) ask of the lesson. The lesson controller
// implements it and lists it in Q_INTERFACES, so that a view can hand the controller itself to the tools; tests hand
// in a small fake. The object behind it also notifies, by these signal names, the changes the tools follow:
// videoStausChanged(), seekIndexChanged(), isPPTChanged(), catalogListChanged().
class LessonToolTarget
{
public:
    using Json = nlohmann::ordered_json;
    virtual ~LessonToolTarget() = default;

    // The ring and the catalog panel.
    virtual void toolShowRing(bool visible) = 0;
    virtual void toolShowCatalog(bool visible) = 0;
    virtual bool toolRingVisible() const = 0;
    virtual bool toolCatalogVisible() const = 0;
    // Restarts the periodic auto-hide of the ring (and, with `closeCatalog`, of the catalog panel).
    virtual void toolRestartAutoHide(bool closeCatalog) = 0;
    // The ring or the catalog panel is in use: the auto-hide starts again, hiding what it hid before.
    virtual void toolKeepShown() = 0;
    virtual QPointF toolRingPosition() const = 0;
    virtual void toolSetRingPosition(QPointF centre) = 0;
    virtual QPointF toolCatalogPosition() const = 0;
    virtual void toolSetCatalogPosition(QPointF topLeft) = 0;

    // The lesson as the tools read it: 0 video or slide, 1 question activity, 3 exercise.
    virtual int toolVideoStaus() const = 0;
    virtual bool toolIsPPT() const = 0;
    virtual QString toolSegmentName() const = 0;
    // The segment now shown ("id" and the rest), and the catalog's sections with their "knowledges".
    virtual Json toolCurrentSegment() const = 0;
    virtual Json toolCatalog() const = 0;
    // 0 brush, 1 eraser, 2 off.
    virtual int toolDrawMode() const = 0;
    virtual void toolSetDrawMode(int mode) = 0;

    // A step by the lesson's step rule: +1 next, -1 previous. It shows the new segment's name, or `noneMessage`
    // (when not empty; `compact` for the 200 × 50 form) when there is no segment that way. True when it stepped.
    virtual bool toolStep(int direction, const QString &noneMessage, bool compact) = 0;
    // The chosen catalog entry becomes the current segment; the answer ranking closes.
    virtual void toolChooseSegment(const Json &segment) = 0;
    virtual void toolCloseAnswerResult() = 0;

    // Playback.
    virtual void toolPlayOrPause() = 0;
    virtual void toolPause() = 0;
    virtual void toolChangeQuality() = 0;
    virtual void toolChangeSpeed() = 0;
    virtual void toolShowSlide() = 0;
    virtual void toolShowVideo() = 0;

    // The countdown panel with `seconds` and, when `closable`, its close button; the player is left as it is. During
    // an exercise the panel keeps the exercise's seconds and stays without a close button.
    virtual void toolOpenTimer(int seconds, bool closable) = 0;
    virtual bool toolTimerVisible() const = 0;
    virtual bool toolTimerClosable() const = 0;
    // Hides the countdown panel, as its close button does.
    virtual void toolCloseTimer() = 0;
    // Leaves the lesson screen.
    virtual void toolLeaveLesson() = 0;
    // The board that every segment change wipes; null when the tools have gone.
    virtual void toolSetDrawingBoard(DrawingController *board) = 0;
};

#define LessonToolTarget_iid "app.quorin.LessonToolTarget/1.0"
Q_DECLARE_INTERFACE(LessonToolTarget, LessonToolTarget_iid)

inline LessonToolTarget *lessonToolTarget(QObject *object)
{
    return object ? qobject_cast<LessonToolTarget *>(object) : nullptr;
}
