#pragma once

#include <QString>

#include <vector>

// The lines of one log block under construction. Columns count UTF-16 code units; when
// aligning, a CJK ideograph counts as two display cells.
//
// Lines are only ever added after the current one, which is always the last: the block is kept
// as one text with line ends, so a block of a million lines costs no allocation per line.
class ConsoleBuffer
{
public:
    // Appends to the current line; every "\n" in text opens a new line right after it.
    void write(QStringView text);
    // Opens an empty line at the end and makes it current.
    void newLine();
    // Pads the current line to display width col + 1, or cuts it to col code units when it is
    // already as wide.
    void moveTo(int col);
    // The lines joined with "\n" + prefix.
    QString output(const QString& prefix) const;
    // The same, appended to into (saves a copy of a large block).
    void appendOutput(const QString& prefix, QString& into) const;

    int column() const { return m_column; }
    int currentLine() const { return m_lineCount - 1; }
    std::vector<QString> lines() const;

    static int displayWidth(QStringView text);

private:
    QString m_text;
    qsizetype m_lineStart = 0; // where the current (last) line begins in m_text
    int m_lineCount = 1;
    int m_column = 0;
};
