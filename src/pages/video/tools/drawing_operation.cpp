#include "pages/video/tools/drawing_operation.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>

#include <chrono>

DrawingOperation::DrawingOperation(Sink sink)
    : m_sink(std::move(sink))
{}

void DrawingOperation::write(const QString &line) const
{
    if (m_sink)
        m_sink(line);
    else
        qDebug().noquote() << line;
}

void DrawingOperation::addDown(double x, double y)
{
    write(downLine(x, y, buildMilli()));
}

void DrawingOperation::addUp(double x, double y)
{
    write(upLine(x, y, buildMilli()));
}

void DrawingOperation::addErase()
{
    write(eraseLine(buildMilli()));
}

void DrawingOperation::addColor(const QColor &color)
{
    write(colorLine(color, buildMilli()));
}

QString DrawingOperation::colorToHex(const QColor &color)
{
    return QStringLiteral("#%1").arg(quint32(color.rgba()), 8, 16, QLatin1Char('0'));
}

qint64 DrawingOperation::buildMilli()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Whole milliseconds, rounded down also before 1970.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QString DrawingOperation::decimalText(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

QString DrawingOperation::downLine(double x, double y, qint64 ts)
{
    return QStringLiteral("笔迹_按下：{t: down, x: %1, y: %2, ts: %3}").arg(decimalText(x), decimalText(y)).arg(ts);
}

QString DrawingOperation::upLine(double x, double y, qint64 ts)
{
    return QStringLiteral("笔迹_抬起：{t: up, x: %1, y: %2, ts: %3}").arg(decimalText(x), decimalText(y)).arg(ts);
}

QString DrawingOperation::eraseLine(qint64 ts)
{
    return QStringLiteral("笔迹_橡皮：{t: erase, ts: %1}").arg(ts);
}

QString DrawingOperation::colorLine(const QColor &color, qint64 ts)
{
    return QStringLiteral("笔迹_切换颜色：{t: color, v: %1, ts: %2}").arg(colorToHex(color)).arg(ts);
}
