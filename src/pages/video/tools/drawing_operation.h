#pragma once

#include <QColor>
#include <QString>

#include <functional>

// The stroke recorder of the drawing board: every pen-down, pen-up, switch to the eraser and colour change becomes
// one line of the debug log (and nothing else: the events are not kept, sent or replayed).
//
//     笔迹_按下：{t: down, x: 120.5, y: 300.0, ts: 1734567890123}
class DrawingOperation
{
public:
    // Where the lines go; the console unless a test listens.
    using Sink = std::function<void(const QString &line)>;
    explicit DrawingOperation(Sink sink = {});

    void addDown(double x, double y);
    void addUp(double x, double y);
    void addErase();
    void addColor(const QColor &color);

    // "#" and the colour's 32-bit ARGB value in lower-case hexadecimal, eight digits: #ffff3838.
    static QString colorToHex(const QColor &color);
    // Milliseconds since the epoch, whole (rounded down).
    static qint64 buildMilli();
    // A coordinate as the log writes it: the shortest decimal form with at least one digit after the point.
    static QString decimalText(double value);

    // The lines themselves, for a given time.
    static QString downLine(double x, double y, qint64 ts);
    static QString upLine(double x, double y, qint64 ts);
    static QString eraseLine(qint64 ts);
    static QString colorLine(const QColor &color, qint64 ts);

private:
    void write(const QString &line) const;
    Sink m_sink;
};
