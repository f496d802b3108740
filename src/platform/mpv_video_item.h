// The video output of an MpvPlayer in a Qt Quick scene: mpv draws each picture through its OpenGL render API,
// scaled to fit the item and letterboxed on black.
//
//     import Quorin.Platform 1.0
//     MpvVideoItem { anchors.fill: parent; player: controller.player }
//
// Two ways to reach the screen. Normally mpv draws into a framebuffer of the item's own and the scene graph draws
// that like any picture. With `underlay` set, the item also paints the window's background: the whole window black,
// and, whenever the picture lands exactly where mpv would put it in the whole window (the item unscaled, fully
// opaque, and the picture fitted to the item in the same place as fitted to the window, e.g. a full-window item),
// mpv draws the picture straight into the window before the scene graph draws anything: one full-window pass
// fewer per picture, which is most of the cost under software OpenGL. Everything above the item is drawn over the
// picture as usual; nothing beneath the item may draw (it would cover the picture), and only one item per window
// may have `underlay`. When the conditions do not hold (an animated switch sliding or fading the item) the item
// falls back to its framebuffer over the black background, so the look stays the same.
//
// Needs the OpenGL scene graph (the application forces it before the first window). The render context lives as
// long as the item is in a window with a player that has not been disposed; several items may show the same
// player one after another.
#pragma once

#include <QPointer>
#include <QQuickItem>

class Player;
class MpvPlayer;

class MpvVideoItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(Player *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(bool underlay READ underlay WRITE setUnderlay NOTIFY underlayChanged)
    // Frames drawn with a picture from mpv so far (a view can wait for the first one).
    Q_PROPERTY(int framesRendered READ framesRendered NOTIFY frameRendered)
    // Whether the picture now goes straight into the window (see `underlay`).
    Q_PROPERTY(bool drawingIntoWindow READ drawingIntoWindow NOTIFY drawingIntoWindowChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    Player *player() const;
    void setPlayer(Player *player);
    // The player when it is an mpv player that can still draw; null otherwise.
    MpvPlayer *mpvPlayer() const;
    bool underlay() const { return m_underlay; }
    void setUnderlay(bool underlay);
    int framesRendered() const { return m_framesRendered; }
    bool drawingIntoWindow() const { return m_drawingIntoWindow; }

signals:
    void playerChanged();
    void underlayChanged();
    void frameRendered();
    void drawingIntoWindowChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    friend class MpvVideoNode;
    void onFrameRendered();

    QPointer<Player> m_player;
    bool m_underlay = false;
    int m_framesRendered = 0;
    bool m_drawingIntoWindow = false;
};
