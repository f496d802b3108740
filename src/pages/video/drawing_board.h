#pragma once

// What a segment change needs from the drawing board: wipe what the teacher drew over the old segment. The tool
// overlay hands the lesson controller its board; until then a board that has nothing to clear stands in.
class DrawingBoard
{
public:
    virtual ~DrawingBoard() = default;
    virtual void clear() = 0;
};

// The board of a lesson whose tool overlay has not created one yet: there is nothing drawn to wipe.
class EmptyDrawingBoard final : public DrawingBoard
{
public:
    void clear() override {}
};
