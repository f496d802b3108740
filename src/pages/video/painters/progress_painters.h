#pragma once

#include <QColor>
#include <QQuickPaintedItem>

// A circular progress ring on a 60 × 60 square centred in the item: a faint full circle,
// then the arc from the top clockwise over 360 × progress in `color`. The stroke reaches
// 2 px beyond the square, so give the item a few pixels of room (64 × 64 shows it whole).
class ProgressPainter : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    static constexpr qreal kDiameter = 60;
    static constexpr qreal kStroke = 4;

    explicit ProgressPainter(QQuickItem *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;
    static void draw(QPainter &painter, const QSizeF &size, double progress, const QColor &color);

signals:
    void progressChanged();
    void colorChanged();

private:
    double m_progress = 0;
    QColor m_color = QColor(0x2E, 0xF1, 0xE8);
};

// A thin rounded bar: a faint track over the whole item, then, when progress > 0, the part
// from the left to width × progress filled with a cyan-to-green gradient laid over the whole
// width (so a half-full bar ends in the middle colour, not the last one).
class GradientProgressPainter : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    // Corner radius in item pixels (10 design px scaled by the view).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit GradientProgressPainter(QQuickItem *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter *painter) override;
    static void draw(QPainter &painter, const QSizeF &size, double progress, qreal radius = 10);

signals:
    void progressChanged();
    void radiusChanged();

private:
    double m_progress = 0;
    qreal m_radius = 10;
};

// Short horizontal strokes 6 px apart down the item; on a 2 px wide item a dotted line.
class DashedLinePainter : public QQuickPaintedItem
{
    Q_OBJECT
public:
    static constexpr qreal kGap = 6;

    explicit DashedLinePainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
    static void draw(QPainter &painter, const QSizeF &size);
};
