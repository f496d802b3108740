#pragma once

#include <QString>

// The rule every lesson view follows to step to the next or previous segment: step when there is a segment that
// way and show the new segment's name, otherwise tell the teacher what the asking view tells (or nothing). The views
// differ only in that message; the lesson controller applies the rule, so no view shows a toast of its own.

// How far a step may go. Segments: slide mode's skip over a lecture segment is counted, so a step that the skip would
// carry out of the lesson does not exist. Entries: only the playlist entries are counted; such a step then counts as
// done, is dropped by the navigation, and the current segment's name is shown again. The two-finger swipe has always
// used Entries.
enum class StepBounds { Segments, Entries };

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
    // `direction` is +1 for the next segment, -1 for the previous one.
    virtual bool canStep(int direction, StepBounds bounds) const = 0;
    virtual void stepBy(int direction) = 0;
    virtual QString currentSegmentName() const = 0;
};

namespace SegmentStepRule {

inline const QString kSwipeLastSegment = QStringLiteral("当前已经是最后一节");

// True when it stepped.
bool step(SegmentStepper &lesson, int direction, const StepNotice &none, StepBounds bounds = StepBounds::Segments);

// Two fingers moved sideways: fingers moving left ask for the next segment (on the last one the standard toast says
// so), moving right for the previous one (nothing is said on the first).
bool swipe(SegmentStepper &lesson, int direction);

} // namespace SegmentStepRule
