#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

// The drawing board's model: the pen (kind, colour, width) and the strokes drawn with it, oldest first, with the one
// being drawn. A StrokeCanvas shows them and feeds it the pointer; the lesson wipes it whenever the segment changes.
class DrawingController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int strokeCount READ strokeCount NOTIFY strokesChanged)
    Q_PROPERTY(QColor color READ color NOTIFY penChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth NOTIFY penChanged)
    Q_PROPERTY(bool eraser READ eraser NOTIFY penChanged)

public:
    // The kind of the next strokes.
    enum Content { SimpleLine, Eraser };
    Q_ENUM(Content)

    struct Stroke
    {
        QList<QPointF> points;
        QColor color;
        qreal width = 0;
        bool eraser = false;
    };

    // The pen a new board starts with.
    static inline const QColor kInitialColor = QColor::fromRgba(0xFFFFF838);
    static constexpr qreal kPenWidth = 4;
    static constexpr qreal kEraserWidth = 50;
    // Samples closer than this to the last kept one add nothing to the curve but wobble.
    static constexpr qreal kMinSampleDistance = 1.0;
    // A press on the board becomes ink once it has moved further than this from where it went down, or has stayed
    // down longer than this, still or not; until then it may be a tap, which leaves no ink. The board's tap rules use
    // the same two figures, so a contact is either a tap or ink, never both.
    static constexpr qreal kInkDistance = 10;
    static constexpr qint64 kInkDelayMs = 300;

    explicit DrawingController(QObject *parent = nullptr);

    QColor color() const { return m_color; }
    qreal strokeWidth() const { return m_width; }
    Content content() const { return m_content; }
    bool eraser() const { return m_content == Eraser; }
    bool disposed() const { return m_disposed; }

    // The pen's width and, when given, colour; the kind stays.
    void setStyle(qreal width, std::optional<QColor> color = std::nullopt);
    void setPaintContent(Content content);
    // Removes every stroke (and the one being drawn).
    Q_INVOKABLE void clear();
    // The board is gone: strokes are dropped and nothing more is drawn.
    void dispose();

    int strokeCount() const { return int(m_strokes.size()); }
    const QList<Stroke> &strokes() const { return m_strokes; }
    bool drawing() const { return m_drawing; }
    const Stroke &current() const { return m_current; }

    // A stroke with the pen as it is now. A pen of width 0 (the brush off) draws nothing.
    void beginStroke(QPointF at);
    void extendStroke(QPointF to);
    void endStroke();
    // The stroke being drawn was not ink after all (a second finger came, a long press opened the ring): it goes.
    Q_INVOKABLE void cancelStroke();
    // The contact under way is a gesture (a long press opened the ring): its stroke goes, and it draws nothing more
    // until it is lifted.
    Q_INVOKABLE void takeContact();
    // A finished stroke as a whole (a replayed board, a benchmark's prepared one).
    void addStroke(const Stroke &stroke);

    // The smoothed outline of a stroke's centre line: a Catmull-Rom curve through every sample, as cubic pieces.
    static QPainterPath smoothPath(const QList<QPointF> &points);
    // The piece of that curve from sample i to sample i + 1 (the samples around it shape it).
    static QPainterPath segmentPath(const QList<QPointF> &points, int i);

signals:
    void penChanged();
    void strokesChanged();
    // For the canvas: a stroke began, grew by a sample, ended, was dropped; a whole stroke was added; all was wiped.
    void strokeBegun();
    void strokeExtended();
    void strokeEnded();
    void strokeCancelled();
    void strokeAdded();
    void cleared();
    void contactTaken();

private:
    QColor m_color = kInitialColor;
    qreal m_width = kPenWidth;
    Content m_content = SimpleLine;
    bool m_disposed = false;
    QList<Stroke> m_strokes;
    Stroke m_current;
    bool m_drawing = false;
};
