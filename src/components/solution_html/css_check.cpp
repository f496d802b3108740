/*
 * Checks style text with a small hand-written parser and returns what it found wrong as messages.
 * Each check builds a Scanner over the text and runs one grammar method: declarationList for a
 * style attribute, ruleList for a sheet, which calls itself for @media blocks and declarationList
 * for other bodies. A method that returns false stops the whole parse, so errors further on are
 * not reported. The messages, not the returned bool, are the verdict.
 */
#include "css_check.h"

namespace css_check {
namespace {

// Walks the text once, tracking line and column for messages.
class Scanner
{
public:
    explicit Scanner(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Gives a null character past the end, so looking ahead needs no bounds check.
    QChar peek(int ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }
    // Has no bounds check: callers make sure first that a character is left. A newline moves on to
    // column 1 of the next line.
    QChar next()
    {
        const QChar c = m_text.at(m_pos++);
        if (c == u'\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
        return c;
    }
    QString where() const { return QStringLiteral("line %1, column %2").arg(m_line).arg(m_column); }
    // Stamps the current position, so it has to be called before the offending character is
    // consumed.
    void error(const QString &what) { m_messages << QStringLiteral("error on %1: %2").arg(where(), what); }
    const QStringList &messages() const { return m_messages; }

    // Skips white space and comments; reports an unterminated comment.
    void skipBlanks()
    {
        while (!atEnd()) {
            if (peek().isSpace()) {
                next();
            } else if (peek() == u'/' && peek(1) == u'*') {
                next();
                next();
                while (!atEnd() && !(peek() == u'*' && peek(1) == u'/'))
                    next();
                if (atEnd()) {
                    // There is no return value to signal this; the recorded message alone makes
                    // the check fail.
                    error(QStringLiteral("unterminated comment"));
                    return;
                }
                next();
                next();
            } else {
                return;
            }
        }
    }

    QString identifier()
    {
        QString out;
        while (!atEnd() && (peek().isLetterOrNumber() || peek() == u'-' || peek() == u'_'))
            out += next();
        return out;
    }

    // Reads a value up to ';' or the given end character at nesting level 0. Checks quotes
    // and brackets; stray braces are errors. Returns false when the value is malformed.
    bool value(QChar end, QString *out)
    {
        // The closing brackets still owed, innermost last: after "a(b[" it holds ")]", so the next
        // closer has to be ']'.
        QString stack;
        out->clear();
        while (!atEnd()) {
            const QChar c = peek();
            // Inside brackets a semicolon belongs to the value: in "url(data:image/png;base64,AA)"
            // the stack holds ")" at the semicolon, so reading goes on.
            if (stack.isEmpty() && (c == u';' || (!end.isNull() && c == end)))
                break;
            if (c == u'"' || c == u'\'') {
                *out += next();
                // A bare newline ends the string as unterminated. A backslash takes the character
                // after it along, so an escaped quote does not close the string.
                while (!atEnd() && peek() != c && peek() != u'\n') {
                    if (peek() == u'\\' && m_pos + 1 < m_text.size())
                        *out += next();
                    *out += next();
                }
                if (atEnd() || peek() != c) {
                    error(QStringLiteral("unterminated string"));
                    return false;
                }
                *out += next();
                continue;
            }
            if (c == u'/' && peek(1) == u'*') {
                skipBlanks();
                continue;
            }
            if (c == u'(' || c == u'[') {
                stack += (c == u'(' ? u')' : u']');
            } else if (c == u')' || c == u']') {
                if (stack.isEmpty() || stack.back() != c) {
                    error(QStringLiteral("unexpected '%1'").arg(c));
                    return false;
                }
                stack.chop(1);
            } else if (c == u'{' || c == u'}') {
                error(QStringLiteral("unexpected '%1' in a value").arg(c));
                return false;
            }
            *out += next();
        }
        if (!stack.isEmpty()) {
            error(QStringLiteral("expected '%1'").arg(stack.back()));
            return false;
        }
        return true;
    }

    // name ':' value (';' | end). Returns false on the first error.
    bool declarationList(QChar end)
    {
        for (;;) {
            skipBlanks();
            // The end character is left in place for the caller to consume. With a null end, only
            // the end of the text finishes the list.
            if (atEnd() || (!end.isNull() && peek() == end))
                return true;
            // Empty declarations are accepted, so "a:b;;c:d" passes.
            if (peek() == u';') {
                next();
                continue;
            }
            QString name;
            // Custom properties may have a digit right after the two hyphens; other names need a
            // letter or underscore, after one optional hyphen.
            if (peek() == u'-' && peek(1) == u'-') {
                next();
                next();
                name = QStringLiteral("--") + identifier();
            } else {
                if (peek() == u'-')
                    next();
                if (!(peek().isLetter() || peek() == u'_')) {
                    error(QStringLiteral("expected a property name, found '%1'").arg(peek()));
                    return false;
                }
                name = identifier();
            }
            skipBlanks();
            if (atEnd() || peek() != u':') {
                error(QStringLiteral("expected ':' after '%1'").arg(name));
                return false;
            }
            next();
            skipBlanks();
            QString v;
            if (!value(end, &v))
                return false;
            if (v.trimmed().isEmpty()) {
                error(QStringLiteral("expected a value for '%1'").arg(name));
                return false;
            }
            // The value stopped at ';', at the end character or at the end of the text; only the
            // first is consumed here.
            if (!atEnd() && peek() == u';')
                next();
        }
    }

    // selector-or-prelude '{' ... '}'. Nested blocks for at-rules such as @media.
    bool ruleList(bool nested)
    {
        for (;;) {
            skipBlanks();
            // Running out of text is the normal finish at the top level, but inside a block the
            // closing brace is still owed.
            if (atEnd())
                return !nested || (error(QStringLiteral("expected '}'")), false);
            if (peek() == u'}') {
                if (!nested) {
                    error(QStringLiteral("unexpected '}'"));
                    return false;
                }
                // This brace closes the block of the enclosing at-rule, so the outer call carries
                // on right behind it.
                next();
                return true;
            }
            const bool atRule = peek() == u'@';
            QString prelude;
            while (!atEnd() && peek() != u'{' && peek() != u'}' && !(atRule && peek() == u';'))
                prelude += next();
            // An at-rule without a block, such as "@import url(a.css);", ends at its semicolon.
            // For ordinary selectors a semicolon does not end the prelude.
            if (atRule && !atEnd() && peek() == u';') {
                next();
                continue;
            }
            if (atEnd() || peek() != u'{') {
                error(QStringLiteral("expected '{'"));
                return false;
            }
            if (prelude.trimmed().isEmpty()) {
                error(QStringLiteral("expected a selector before '{'"));
                return false;
            }
            next();
            // Only @media holds nested rules here; the body of other at-rules, @font-face for
            // example, is read as declarations.
            const bool block = atRule && prelude.trimmed().startsWith(QLatin1String("@media"));
            if (block) {
                if (!ruleList(true))
                    return false;
                continue;
            }
            if (!declarationList(u'}'))
                return false;
            // declarationList succeeds both at '}' and at the end of the text; this tells the two
            // apart.
            if (atEnd()) {
                error(QStringLiteral("expected '}'"));
                return false;
            }
            next();
        }
    }

private:
    // A reference, so the text has to outlive the scanner.
    const QString &m_text;
    int m_pos = 0;
    int m_line = 1;
    int m_column = 1;
    QStringList m_messages;
};

} // namespace

QStringList checkDeclarations(const QString &text)
{
    Scanner s(text);
    if (s.declarationList(QChar()) && !s.atEnd())
        s.error(QStringLiteral("unexpected '%1'").arg(s.peek()));
    return s.messages();
}

QStringList checkStyleSheet(const QString &text)
{
    Scanner s(text);
    s.ruleList(false);
    return s.messages();
}

QStringList errorReport(const QString &text, const QStringList &messages)
{
    QStringList lines;
    lines << QStringLiteral("css that errored: ") + text << QStringLiteral("error messages:");
    lines += messages;
    return lines;
}

} // namespace css_check
