#include "utils/console_buffer.h"

void ConsoleBuffer::write(QStringView text)
{
    m_text += text;
    const qsizetype from = m_text.size() - text.size();
    for (qsizetype at = m_text.indexOf(QLatin1Char('\n'), from); at >= 0;
         at = m_text.indexOf(QLatin1Char('\n'), at + 1)) {
        m_lineStart = at + 1;
        ++m_lineCount;
    }
    m_column = static_cast<int>(m_text.size() - m_lineStart);
}

void ConsoleBuffer::newLine()
{
    m_text += QLatin1Char('\n');
    m_lineStart = m_text.size();
    ++m_lineCount;
    m_column = 0;
}

void ConsoleBuffer::moveTo(int col)
{
    const int width = displayWidth(QStringView(m_text).mid(m_lineStart));
    if (width < col)
        m_text.append(QString(col - width + 1, QLatin1Char(' ')));
    else if (m_text.size() - m_lineStart > col)
        m_text.truncate(m_lineStart + col);
    m_column = col;
}

QString ConsoleBuffer::output(const QString& prefix) const
{
    QString out;
    appendOutput(prefix, out);
    return out;
}

void ConsoleBuffer::appendOutput(const QString& prefix, QString& out) const
{
    out.reserve(out.size() + m_text.size() + qsizetype(m_lineCount - 1) * prefix.size() + 16);
    qsizetype start = 0;
    for (qsizetype at = m_text.indexOf(QLatin1Char('\n')); at >= 0; at = m_text.indexOf(QLatin1Char('\n'), start)) {
        out += QStringView(m_text).mid(start, at + 1 - start);
        out += prefix;
        start = at + 1;
    }
    out += QStringView(m_text).mid(start);
}

std::vector<QString> ConsoleBuffer::lines() const
{
    std::vector<QString> result;
    qsizetype start = 0;
    for (qsizetype at = m_text.indexOf(QLatin1Char('\n')); at >= 0; at = m_text.indexOf(QLatin1Char('\n'), start)) {
        result.push_back(m_text.mid(start, at - start));
        start = at + 1;
    }
    result.push_back(m_text.mid(start));
    return result;
}

int ConsoleBuffer::displayWidth(QStringView text)
{
    int width = 0;
    for (QChar c : text)
        width += (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) ? 2 : 1;
    return width;
}
