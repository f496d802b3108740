#pragma once

#include "pages/video/tools/drawing_controller.h"
#include "utils/scheduler.h"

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
// A press is not ink at once: it may be a tap (which hides the ring, or pauses the video), and a tap leaves the board
// as it was. It becomes ink once it has moved further than `inkDistance` from where it went down or has stayed down
// `inkDelayMs`; then the stroke starts where the press went down and takes in at once every sample since, so the
// ink reaches the pen on the move that decided it. The board's tap rules use the same two figures.
//
// A second finger on the board turns the contact into a gesture: the stroke under way is taken back. A pointer that
// goes away without a release (the system took it) ends its stroke where it was last seen. Every stroke that was
// reported down is reported up, however it ends.
class StrokeCanvas : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(DrawingController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // Frames whose ink changed since the item was made (for benchmarks and tests).
    Q_PROPERTY(int inkUpdates READ inkUpdates NOTIFY inkUpdatesChanged)
    // See above; 0 makes every press ink at once (a benchmark compares the two).
    Q_PROPERTY(qreal inkDistance READ inkDistance WRITE setInkDistance NOTIFY inkRuleChanged)
    Q_PROPERTY(int inkDelayMs READ inkDelayMs WRITE setInkDelayMs NOTIFY inkRuleChanged)
    // A mouse over the board (or a finger on it) that the pen or eraser picture follows.
    Q_PROPERTY(bool pointerInside READ pointerInside NOTIFY pointerInsideChanged)
    // The system's pointer is hidden over the board while the board draws its own picture of the pen.
    Q_PROPERTY(bool hideSystemCursor READ hideSystemCursor WRITE setHideSystemCursor NOTIFY hideSystemCursorChanged)

public:
    static constexpr int kTile = 256;

    explicit StrokeCanvas(QQuickItem *parent = nullptr);
    ~StrokeCanvas() override;

    DrawingController *controller() const;
    void setController(DrawingController *controller);
    int inkUpdates() const { return m_inkUpdates; }
    qreal inkDistance() const { return m_inkDistance; }
    void setInkDistance(qreal distance);
    int inkDelayMs() const { return m_inkDelayMs; }
    void setInkDelayMs(int ms);
    bool pointerInside() const { return m_inside; }
    bool hideSystemCursor() const { return m_hideCursor; }
    void setHideSystemCursor(bool hide);

    // What the layer holds now (device pixels).
    QImage layer() const { return m_layer; }

    // The pointer rules, fed by the item's own touch and mouse events (the mouse is pointer -1), or directly:
    // a press, a move and a release of pointer `id` at `at` (item coordinates), and the system taking the pointer.
    void pressPointer(int id, QPointF at);
    void movePointer(int id, QPointF at);
    void releasePointer(int id, QPointF at);
    void losePointer();

signals:
    void controllerChanged();
    void inkUpdatesChanged();
    void inkRuleChanged();
    void pointerInsideChanged();
    void hideSystemCursorChanged();
    // A stroke began where its press went down / its pointer moved / the stroke ended there.
    void pointerDown(qreal x, qreal y);
    void pointerMove(qreal x, qreal y);
    void pointerUp(qreal x, qreal y);
    // Where the pen picture goes: the press, or the mouse hovering over the board.
    void pointerAt(qreal x, qreal y);

protected:
    void touchEvent(QTouchEvent *event) override;
    void touchUngrabEvent() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void releaseResources() override;

private:
    void beginInk();
    // The stroke reported down ends (its up is reported) at the last place its pointer was seen.
    void endInk(bool keep);
    void endOwnStroke();
    void onContactTaken();
    void stopInkTimer();
    void setInside(bool inside);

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

    // The contact of the first pointer: not yet decided (a tap or ink), ink, or a gesture that draws nothing.
    enum class Contact { None, Pending, Ink, Gesture };
    int m_pointer = kNoPointer;
    Contact m_contact = Contact::None;
    QPointF m_pressAt;
    QPointF m_lastAt;
    QList<QPointF> m_pendingSamples;
    Scheduler::TimerId m_inkTimer = 0;
    qreal m_inkDistance = DrawingController::kInkDistance;
    int m_inkDelayMs = int(DrawingController::kInkDelayMs);
    bool m_inside = false;
    bool m_hideCursor = false;
    bool m_endingOwnStroke = false;
    static constexpr int kNoPointer = -1000;
    static constexpr int kMouse = -1;

    // Tiles to upload on the next frame; all of them after a resize.
    QVector<bool> m_dirtyTiles;
    int m_tileColumns = 0;
    int m_tileRows = 0;
    bool m_rebuildNodes = true;
    int m_inkUpdates = 0;
};
