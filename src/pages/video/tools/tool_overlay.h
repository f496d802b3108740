#pragma once

#include "pages/video/gestures/lesson_layers.h"
#include "pages/video/gestures/lesson_page_gestures.h"
#include "pages/video/gestures/pointer_tracker.h"
#include "pages/video/gestures/two_finger_swipe.h"
#include "pages/video/tools/drawing_controller.h"
#include "pages/video/tools/drawing_operation.h"
#include "utils/scheduler.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

class LessonToolTarget;

// The rules of the lesson's tool overlay (its views are VideoToolPage.qml, the board, and ToolPanels.qml, the ring
// and the catalog panel): the tool ring with its eight functions, its colour and more-function sub-rings and the hit
// test that turns a tap into one of them (tool_overlay_ring.cpp); the drawing board it opens (pen colours, eraser,
// clearing, when the board opens and closes, the stroke log) and the board's own gestures (tool_overlay_board.cpp);
// where the ring and the catalog panel sit, how they are dragged and put away (tool_overlay_panels.cpp). It acts on
// the lesson only through LessonToolTarget and LessonGestureTarget, both implemented by the lesson controller.
class ToolOverlay : public QObject, public LessonLayers
{
    Q_OBJECT
    Q_INTERFACES(LessonLayers)
    // The lesson (normally the lesson controller); the overlay sets up its board when it is first given one.
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int selectedFunctionIndex READ selectedFunctionIndex NOTIFY selectedFunctionIndexChanged)
    Q_PROPERTY(int selectedColorIndex READ selectedColorIndex NOTIFY selectedColorIndexChanged)
    // The side the video / slide button names: the lesson's own (not in slide mode).
    Q_PROPERTY(bool isVideoMode READ isVideoMode NOTIFY isVideoModeChanged)
    Q_PROPERTY(bool isBoardOpen READ isBoardOpen NOTIFY isBoardOpenChanged)
    Q_PROPERTY(QPointF cursorPosition READ cursorPosition NOTIFY cursorPositionChanged)
    // The brush function's picture and label: the selected colour's brush and "取消画笔", or the plain brush.
    Q_PROPERTY(QString brushIcon READ brushIcon NOTIFY selectedColorIndexChanged)
    Q_PROPERTY(QString brushLabel READ brushLabel NOTIFY selectedColorIndexChanged)
    Q_PROPERTY(DrawingController *drawing READ drawing CONSTANT)
    // The board's gestures: taps and the long press, and the pointers for the two-finger swipe.
    Q_PROPERTY(LessonPageGestures *boardGestures READ boardGestures CONSTANT)
    Q_PROPERTY(PointerTracker *boardPointers READ boardPointers CONSTANT)
    Q_PROPERTY(TwoFingerSwipe *boardSwipe READ boardSwipe CONSTANT)
    // Screen size, catalog panel width and its laid-out height (0 before it has been laid out), logical pixels.
    Q_PROPERTY(qreal screenWidth READ screenWidth WRITE setScreenWidth NOTIFY screenChanged)
    Q_PROPERTY(qreal screenHeight READ screenHeight WRITE setScreenHeight NOTIFY screenChanged)
    Q_PROPERTY(qreal panelWidth READ panelWidth WRITE setPanelWidth NOTIFY screenChanged)
    Q_PROPERTY(qreal panelHeight READ panelHeight WRITE setPanelHeight NOTIFY screenChanged)

public:
    // A chosen function stays highlighted this long.
    static constexpr qint64 kDeselectMs = 200;
    static constexpr int kTimerSeconds = 180;
    static inline const QString kLecture = QStringLiteral("知识精讲");

    explicit ToolOverlay(QObject *parent = nullptr);
    ~ToolOverlay() override;

    QObject *controller() const;
    void setController(QObject *controller);
    int selectedFunctionIndex() const { return m_selectedFunction; }
    int selectedColorIndex() const { return m_selectedColor; }
    bool isVideoMode() const;
    bool isBoardOpen() const { return m_boardOpen; }
    bool isDisposed() const { return m_disposed; }
    QPointF cursorPosition() const { return m_cursor; }
    QString brushIcon() const;
    QString brushLabel() const;
    DrawingController *drawing() const { return m_drawing; }
    LessonPageGestures *boardGestures() const { return m_gestures; }
    PointerTracker *boardPointers() const { return m_pointers; }
    TwoFingerSwipe *boardSwipe() const { return m_swipe; }
    qreal screenWidth() const { return m_screenWidth; }
    void setScreenWidth(qreal w);
    qreal screenHeight() const { return m_screenHeight; }
    void setScreenHeight(qreal h);
    qreal panelWidth() const { return m_panelWidth; }
    void setPanelWidth(qreal w);
    qreal panelHeight() const { return m_panelHeight; }
    void setPanelHeight(qreal h);

    // The pen colours by colour index (red, yellow, green, blue), and the brush pictures.
    static QColor penColor(int index);
    static QString brushIconFor(int index);
    // The speed as the more sub-ring shows it: x1.0, x1.25, x1.5, x0.75.
    Q_INVOKABLE static QString speedText(double speed);

    // ---- the ring ----
    // The code of a tap at (x, y) in the ring area: 0–7 a function, 100 + k a colour, 200 + j a more function, −1
    // nothing. While "清屏" or "橡皮" is still highlighted a tap repeats its board action first; a colour found is
    // applied to the pen at once.
    Q_INVOKABLE int functionIndexAt(qreal x, qreal y);
    // A tap on the ring area that no button took.
    Q_INVOKABLE void tapRing(qreal x, qreal y);
    Q_INVOKABLE void tapCentre();
    Q_INVOKABLE void selectFunction(int index);
    Q_INVOKABLE void selectColor(int index);
    Q_INVOKABLE void selectMoreFunction(int index);
    // Both stay on the screen, and being dragged counts as use (keepShown).
    Q_INVOKABLE void dragRing(qreal dx, qreal dy);
    Q_INVOKABLE void dragCatalog(qreal dx, qreal dy);
    // The ring or the catalog panel is in use (a button, a scroll): the auto-hide counts its 10 s from now.
    Q_INVOKABLE void keepShown();
    // Top-left corner of the ring area for a ring centred at `centre`: (220, 220) up and left of it, moved just as
    // far as it takes to keep the ring and its sub-rings on the screen.
    Q_INVOKABLE QPointF ringOrigin(QPointF centre) const;
    // The catalog panel's top-left corner for the ring now open.
    Q_INVOKABLE QPointF catalogPlacement() const;

    // ---- putting things away (a presenter key, the ring) ----
    // Each closes one thing and says whether there was one to close. The board: as "取消画笔" does (brush off,
    // eraser ended, board closed; the ink stays until the segment changes). The timer panel: only one with a close
    // button (the exercise's own countdown stays).
    Q_INVOKABLE bool closeBoard();
    Q_INVOKABLE bool closeRing();
    Q_INVOKABLE bool closeCatalog();
    Q_INVOKABLE bool closeTimerPanel();
    // LessonLayers: the same four, for the lesson screen's Escape.
    bool closeLayer(Layer layer) override;

    // ---- the board ----
    Q_INVOKABLE void openDrawboard();
    Q_INVOKABLE void closeDrawboard();
    void enableBrush(const QColor &color);
    void disableBrush();
    void applyColor(int index);
    void setUpEraser();
    void clearBoard();
    // The canvas's reports of its drawing pointer (board coordinates): a stroke began where its press went down, its
    // pointer moved, the stroke ended; and where the pen picture goes (a press, a hovering mouse).
    Q_INVOKABLE void boardPointerDown(qreal x, qreal y);
    Q_INVOKABLE void boardPointerMove(qreal x, qreal y);
    Q_INVOKABLE void boardPointerUp(qreal x, qreal y);
    Q_INVOKABLE void boardPointerAt(qreal x, qreal y);
    // Every pointer on the board layer (layer coordinates), for its gestures.
    Q_INVOKABLE void layerPointerDown(int id, qreal x, qreal y);
    Q_INVOKABLE void layerPointerMove(int id, qreal x, qreal y);
    Q_INVOKABLE void layerPointerUp(int id, qreal x, qreal y);
    Q_INVOKABLE void layerPointerCancel(int id);

    // The overlay goes: its board, gestures and timers with it; afterwards nothing opens or closes.
    Q_INVOKABLE void dispose();

    // Where the stroke log's lines go (tests listen); the console by default.
    void setLogSink(DrawingOperation::Sink sink) { m_operation = DrawingOperation(std::move(sink)); }

signals:
    void controllerChanged();
    void selectedFunctionIndexChanged();
    void selectedColorIndexChanged();
    void isVideoModeChanged();
    void isBoardOpenChanged();
    void cursorPositionChanged();
    void screenChanged();

private:
    LessonToolTarget *lesson() const;
    void setUpBoard();
    Q_SLOT void onVideoStausChanged();
    Q_SLOT void onSeekIndexChanged();
    void setUpBoardGestures();
    void setSelectedFunction(int index);
    void setSelectedColor(int index);
    void setBoardOpen(bool open);
    void setCursor(QPointF at);
    // The brush is put away: colour off, pen off, board closed.
    void cancelBrush();
    void closeMoreFunction();
    void deselectLater();
    void endEraser();
    bool inQuestionOrExercise() const;

    QPointer<QObject> m_controller;
    bool m_setUp = false;
    bool m_disposed = false;
    int m_selectedFunction = -1;
    int m_selectedColor = -1;
    bool m_boardOpen = false;
    QPointF m_cursor;
    Scheduler::TimerId m_deselectTimer = 0;

    DrawingController *m_drawing;
    DrawingOperation m_operation;
    LessonPageGestures *m_gestures;
    PointerTracker *m_pointers;
    TwoFingerSwipe *m_swipe;

    qreal m_screenWidth = 1920;
    qreal m_screenHeight = 1080;
    qreal m_panelWidth = 400;
    qreal m_panelHeight = 0;
};
