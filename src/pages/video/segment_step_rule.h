#pragma once

#include <QString>

// The rule every lesson view follows to step to the next or previous segment: step when there is a segment that
// way and show the new segment's name, otherwise tell the teacher what the asking view tells (or nothing). The views
// differ only in that message; the lesson controller applies the rule, so no view shows a toast of its own.

// What the teacher is told when there is no segment in the asked direction; nothing while `message` is empty.
struct StepNotice
{
    QString message;
    // The compact toast (200 × 50, no background picture) rather than the standard one.
    bool compact = true;
};

// The lesson as the step rule sees it. The lesson navigation implements it; gesture tests hand in a small fake.
class SegmentStepper
{
public:
    virtual ~SegmentStepper() = default;
    // `direction` is +1 for the next segment, -1 for the previous one. In slide mode the lecture segment a step would
    // skip counts: a step that the skip would carry out of the lesson does not exist.
    virtual bool canStep(int direction) const = 0;
    virtual void stepBy(int direction) = 0;
    virtual QString currentSegmentName() const = 0;
};

namespace SegmentStepRule {

inline const QString kSwipeLastSegment = QStringLiteral("当前已经是最后一节");

// True when it stepped.
bool step(SegmentStepper &lesson, int direction, const StepNotice &none);

// Two fingers moved sideways: fingers moving left ask for the next segment (when there is none the standard toast
// says so), moving right for the previous one (nothing is said when there is none). The same bounds as every other
// step, so a swipe never toasts a name without having stepped.
bool swipe(SegmentStepper &lesson, int direction);

} // namespace SegmentStepRule
