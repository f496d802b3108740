#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <nlohmann/json.hpp>

class LessonToolTarget;

// The rules of the lesson catalog panel (its view is VideoCourseListWidget.qml): the rows (a header per section, a
// row per segment with its timeline connectors, marker, colours and m:ss duration), taps on a row, the previous /
// next / close buttons, and how far the list scrolls to show the selected row. It acts on the lesson through
// LessonToolTarget and rebuilds its rows when the catalog, the current segment or slide mode change.
class CourseCatalog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY controllerChanged)
    // One map per row: "header" (bool), "name"; for segment rows also "duration" (m:ss), "above" / "below" (a
    // connector that way), "selected" (the catalog's "selected"), "current" (the segment shown), "lecture", "grey"
    // (a lecture segment in slide mode), "index" (its place in the catalog's sections, for taps).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // Design units to scroll so that the selected row comes first; −1 when no row is selected.
    Q_PROPERTY(qreal scrollOffset READ scrollOffset NOTIFY rowsChanged)

public:
    using Json = nlohmann::ordered_json;
    static constexpr qreal kHeaderHeight = 60;
    static constexpr qreal kRowHeight = 50;
    static inline const QString kLecture = QStringLiteral("知识精讲");

    explicit CourseCatalog(QObject *parent = nullptr);

    QObject *controller() const;
    void setController(QObject *controller);
    const QVariantList &rows() const { return m_rows; }
    qreal scrollOffset() const { return m_scrollOffset; }

    // The rows for a catalog, the segment shown and slide mode.
    static QVariantList rowsFor(const Json &catalog, const Json &current, bool isPPT);
    static qreal scrollOffsetFor(const QVariantList &rows);
    // Whole minutes, ":" and two-digit seconds: 125 → "2:05". A missing or unreadable duration is 0:00.
    static QString durationText(const Json &segment);

    Q_INVOKABLE void tapRow(int row);
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void close();
    // The teacher is using the panel (scrolling it; a tap on a row or a button says so itself): the tools' auto-hide
    // counts its 10 s from now.
    Q_INVOKABLE void inUse();
    Q_INVOKABLE void refresh();

signals:
    void controllerChanged();
    void rowsChanged();

private:
    LessonToolTarget *lesson() const;
    void afterStep();

    QPointer<QObject> m_controller;
    QVariantList m_rows;
    // The segment maps behind the rows (null for headers).
    std::vector<Json> m_segments;
    qreal m_scrollOffset = -1;
};
