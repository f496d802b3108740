#pragma once

#include "pages/video/tools/drawing_controller.h"

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QVector>

class QSGNode;

// The drawing board's view: shows the strokes of its DrawingController and draws new ones with the first finger (or
// the mouse) on it, reporting that pointer's down, moves and up in its own coordinates.
//
// Ink is kept as pixels, not as strokes to draw again: every piece of a stroke is drawn once into a layer as soon as
// the samples around it are known (a Catmull-Rom curve through the samples, round caps and joins), and only the
// short provisional tail to the newest sample is drawn again on the next move. The layer is shown as tiles of
// kTile × kTile, and a frame uploads only the tiles that changed, so a frame costs the same with thousands of
// strokes on the board as with none. The eraser clears the layer's pixels under its path.
//
// A second finger on the board turns the stroke under way into a gesture: the stroke is taken back. A pointer that
// goes away without a release (the system took it) ends its stroke where it was last seen.
class StrokeCanvas : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(DrawingController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // Frames whose ink changed since the item was made (for benchmarks and tests).
    Q_PROPERTY(int inkUpdates READ inkUpdates NOTIFY inkUpdatesChanged)

public:
    static constexpr int kTile = 256;

    explicit StrokeCanvas(QQuickItem *parent = nullptr);
    ~StrokeCanvas() override;

    DrawingController *controller() const;
    void setController(DrawingController *controller);
    int inkUpdates() const { return m_inkUpdates; }

    // What the layer holds now (device pixels).
    QImage layer() const { return m_layer; }

signals:
    void controllerChanged();
    void inkUpdatesChanged();
    void pointerDown(qreal x, qreal y);
    void pointerMove(qreal x, qreal y);
    void pointerUp(qreal x, qreal y);

protected:
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void releaseResources() override;

private:
    void press(int id, QPointF at);
    void move(int id, QPointF at);
    void release(int id, QPointF at);
    void lose();

    void resizeLayer();
    void replay();
    void onStrokeBegun();
    void onStrokeExtended();
    void onStrokeEnded();
    void onStrokeCancelled();
    void onStrokeAdded();
    void onCleared();
    // Draws a piece of ink (a curve, or a dot for a lone sample) with the stroke's pen.
    void paint(const QPainterPath &path, const QPointF &dot, bool isDot, const QColor &color, qreal width,
               bool eraser);
    void restoreTail();
    void drawTail();
    void markDirty(const QRect &deviceRect);
    void markAllDirty();

    QPointer<DrawingController> m_controller;
    qreal m_dpr = 1;
    QImage m_layer;
    // The layer before the stroke under way, to take that stroke back.
    QImage m_beforeStroke;
    // Pieces of the stroke under way drawn for good, and the pixels the provisional tail covered.
    int m_drawnSegments = 0;
    QImage m_tailPatch;
    QRect m_tailRect;

    int m_pointer = kNoPointer;
    bool m_gesture = false;
    static constexpr int kNoPointer = -1000;
    static constexpr int kMouse = -1;

    // Tiles to upload on the next frame; all of them after a resize.
    QVector<bool> m_dirtyTiles;
    int m_tileColumns = 0;
    int m_tileRows = 0;
    bool m_rebuildNodes = true;
    int m_inkUpdates = 0;
};
