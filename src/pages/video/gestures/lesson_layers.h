#pragma once

#include <QtPlugin>

// What lies open over the lesson that the teacher closes, from the top down as the lesson screen stacks it: the
// catalog panel, the tool ring, the countdown panel (when it was opened with its close button) and the drawing
// board. The object that holds them (the tool overlay) closes each through its own operation, as the tool's close
// button or the ring would.
class LessonLayers
{
public:
    enum class Layer { CatalogPanel, ToolRing, TimerPanel, DrawingBoard };
    static constexpr Layer kTopDown[] = {Layer::CatalogPanel, Layer::ToolRing, Layer::TimerPanel,
                                         Layer::DrawingBoard};

    virtual ~LessonLayers() = default;
    // Closes `layer` when it is open here and the teacher could close it; false when there was nothing to close.
    virtual bool closeLayer(Layer layer) = 0;
};

#define LessonLayers_iid "app.quorin.LessonLayers/2.0"
Q_DECLARE_INTERFACE(LessonLayers, LessonLayers_iid)
