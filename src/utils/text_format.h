#pragma once

#include <QObject>
#include <QString>

// Texts shown in more than one place of the program, in one form.
namespace TextFormat {

// Whole seconds as mm:ss, or hh:mm:ss once there is an hour: 307 → "05:07", 3723 → "01:02:03".
// Negative input counts as 0.
QString duration(qint64 seconds);

} // namespace TextFormat

// The same for QML (the shell registers it as the singleton TextFormat).
class TextFormatHelper : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString duration(double seconds) const { return TextFormat::duration(qint64(seconds)); }
};
