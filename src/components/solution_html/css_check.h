#pragma once

#include <QString>
#include <QStringList>

// Syntax check for the styles found in question fragments. litehtml accepts anything and
// silently skips what it does not understand; authors need to hear about broken styles, so
// a style is checked here first and dropped when it fails.
namespace css_check {

// A style attribute: a list of "name: value" declarations separated by semicolons.
// Returns the parser messages; empty when the text is valid.
QStringList checkDeclarations(const QString &text);

// A style sheet (the body of a <style> element): rule sets and at-rules.
QStringList checkStyleSheet(const QString &text);

// The console lines for a style that failed: "css that errored: ...", "error messages:",
// then one line per message.
QStringList errorReport(const QString &text, const QStringList &messages);

} // namespace css_check
