#include "pages/video/segment_step_rule.h"

#include "components/toast.h"

namespace {
void tell(const QString &message, bool compact)
{
    if (compact)
        Toast::show(message, false, 50, 200);
    else
        Toast::show(message);
}
} // namespace

bool SegmentStepRule::step(SegmentStepper &lesson, int direction, const StepNotice &none)
{
    if (!lesson.canStep(direction)) {
        if (!none.message.isEmpty())
            tell(none.message, none.compact);
        return false;
    }
    lesson.stepBy(direction);
    tell(lesson.currentSegmentName(), true);
    return true;
}

bool SegmentStepRule::swipe(SegmentStepper &lesson, int direction)
{
    const StepNotice none = direction > 0 ? StepNotice{kSwipeLastSegment, false} : StepNotice{};
    return step(lesson, direction, none);
}
