#include "platform/mpv_video_item.h"

#include "platform/mpv_library.h"
#include "platform/mpv_player.h"

#include <QCoreApplication>
#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QTimer>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

void *getProcAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

// The largest rectangle of the video's aspect inside `area`, centred: where mpv puts the picture.
QRectF fitted(const QSize &video, const QRectF &area)
{
    const double scale = std::min(area.width() / video.width(), area.height() / video.height());
    const QSizeF size(video.width() * scale, video.height() * scale);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

bool nearlySame(const QRectF &a, const QRectF &b)
{
    constexpr double kPixel = 1.0;
    return std::abs(a.left() - b.left()) <= kPixel && std::abs(a.top() - b.top()) <= kPixel
           && std::abs(a.right() - b.right()) <= kPixel && std::abs(a.bottom() - b.bottom()) <= kPixel;
}

// Calls `f` on the item in the GUI thread later, if the item still exists then.
template<typename F>
void onGuiThread(const QPointer<MpvVideoItem> &item, F f)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [item, f] {
            if (item)
                f(item.data());
        },
        Qt::QueuedConnection);
}

} // namespace

// The item's scene graph node. Lives on the scene graph's render thread; what it needs of the item is copied in
// sync(), which only runs while the GUI thread waits (the window's synchronisation, every frame, and the item's
// updatePaintNode). The picture node underneath holds the framebuffer's texture and is in the tree only while the
// picture goes through the framebuffer.
class MpvVideoNode : public QSGNode
{
public:
    MpvVideoNode(MpvVideoItem *item, QQuickWindow *window)
        : m_item(item)
        , m_window(window)
    {
        // The window's own signals, delivered on the render thread as they are emitted.
        m_connections << QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window, [this] { sync(m_item.data()); },
            Qt::DirectConnection);
        m_connections << QObject::connect(
            window, &QQuickWindow::beforeRendering, window, [this] { renderFramebuffer(); }, Qt::DirectConnection);
        m_connections << QObject::connect(
            window, &QQuickWindow::beforeRenderPassRecording, window, [this] { renderUnderlay(); },
            Qt::DirectConnection);
    }

    ~MpvVideoNode() override
    {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections))
            QObject::disconnect(connection);
        showPicture(false);
        delete m_picture;
        delete m_texture;
        delete m_fbo;
        release();
    }

    // Takes over the item's state; `item` is null once the item is gone (its node goes at the next sync).
    void sync(MpvVideoItem *item)
    {
        MpvPlayer *player = item ? item->mpvPlayer() : nullptr;
        if (player != m_player.data() || (m_context && !player))
            release();
        if (!m_context && player)
            create(player);
        if (player && player->videoSize().isValid())
            m_videoSize = player->videoSize();

        const bool shown = item && item->window() == m_window && item->isVisible() && item->width() > 0
                           && item->height() > 0;
        m_underlay = shown && item->underlay();
        const bool direct = m_underlay && m_context && m_videoSize.isValid() && drawsInPlace(item);
        if (direct != m_direct) {
            m_direct = direct;
            const QPointer<MpvVideoItem> target = m_item;
            onGuiThread(target, [direct](MpvVideoItem *i) {
                if (i->m_drawingIntoWindow != direct) {
                    i->m_drawingIntoWindow = direct;
                    emit i->drawingIntoWindowChanged();
                }
            });
        }
        const bool throughFramebuffer = shown && !m_direct;
        if (throughFramebuffer) {
            const qreal ratio = m_window->effectiveDevicePixelRatio();
            const QSize itemPixels(std::max(1, int(std::lround(item->width() * ratio))),
                                   std::max(1, int(std::lround(item->height() * ratio))));
            ensureFramebuffer(framebufferSize(itemPixels));
            m_picture->setRect(0, 0, item->width(), item->height());
        } else {
            dropFramebuffer();
        }
        showPicture(throughFramebuffer);
    }

private:
    struct UpdateTarget
    {
        QPointer<MpvVideoItem> item;
    };

    // The picture can go straight into the window: mpv, drawing over the whole window, would put it exactly where
    // the item shows it.
    bool drawsInPlace(MpvVideoItem *item) const
    {
        qreal opacity = 1.0;
        for (const QQuickItem *i = item; i; i = i->parentItem())
            opacity *= i->opacity();
        if (opacity < 0.999)
            return false;
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (std::abs(scene.width() - item->width()) > 0.5 || std::abs(scene.height() - item->height()) > 0.5)
            return false; // scaled or turned
        const QRectF window(0, 0, m_window->width(), m_window->height());
        return window.contains(scene) && nearlySame(fitted(m_videoSize, scene), fitted(m_videoSize, window));
    }

    // The framebuffer holds no more than the video's own resolution (with the item's aspect, so mpv still
    // letterboxes) and the scene graph scales it up to the item: a 720p lesson on a 1080p screen then costs mpv
    // less than half the pixels, which counts on software OpenGL.
    QSize framebufferSize(const QSize &itemPixels) const
    {
        if (!m_videoSize.isValid())
            return itemPixels;
        const double s = std::max(double(m_videoSize.width()) / itemPixels.width(),
                                  double(m_videoSize.height()) / itemPixels.height());
        if (s >= 1.0)
            return itemPixels;
        return QSize(std::max(64, int(std::lround(itemPixels.width() * s))),
                     std::max(64, int(std::lround(itemPixels.height() * s))));
    }

    void ensureFramebuffer(const QSize &size)
    {
        if (m_fbo && m_fbo->size() == size)
            return;
        auto *fbo = new QOpenGLFramebufferObject(size);
        // No alpha: the scene graph draws the picture without blending.
        QSGTexture *texture = QNativeInterface::QSGOpenGLTexture::fromNative(fbo->texture(), m_window, size, {});
        if (!m_picture) {
            m_picture = new QSGSimpleTextureNode;
            m_picture->setFlag(QSGNode::OwnedByParent, false);
            m_picture->setFiltering(QSGTexture::Linear);
        }
        m_picture->setTexture(texture);
        delete m_texture;
        delete m_fbo;
        m_texture = texture;
        m_fbo = fbo;
        m_fboHoldsPicture = false;
    }

    // Straight into the window or not shown, the picture needs no framebuffer: a video-sized texture that would
    // otherwise stay for the whole lesson. The next frame that goes through one makes it again.
    void dropFramebuffer()
    {
        if (!m_fbo)
            return;
        showPicture(false);
        delete m_picture;
        m_picture = nullptr;
        delete m_texture;
        m_texture = nullptr;
        delete m_fbo;
        m_fbo = nullptr;
        m_fboHoldsPicture = false;
    }

    void showPicture(bool show)
    {
        if (!m_picture || show == (m_picture->parent() == this))
            return;
        if (show)
            appendChildNode(m_picture);
        else
            removeChildNode(m_picture);
    }

    // Before the window's render pass: a new picture from mpv into the framebuffer, when the picture goes that way.
    void renderFramebuffer()
    {
        if (!m_picture || m_picture->parent() != this || !m_fbo)
            return;
        const bool newFrame = m_context && (MpvLibrary::functions().render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME);
        // Nothing new and the framebuffer still holds the last picture: the scene graph draws it again (window
        // frames come for animations too, not only for pictures).
        if (!newFrame && m_fboHoldsPicture)
            return;
        m_window->beginExternalCommands();
        if (m_context) {
            // The scene graph samples textures top-down.
            drawPicture(int(m_fbo->handle()), m_fbo->size(), false);
        } else {
            m_fbo->bind();
            clearBlack();
        }
        // mpv leaves its own GL state behind; the scene graph expects its defaults.
        QQuickOpenGLUtils::resetOpenGLState();
        m_window->endExternalCommands();
        m_fboHoldsPicture = m_context != nullptr;
        m_picture->markDirty(QSGNode::DirtyMaterial);
        if (newFrame)
            announceFrame();
    }

    // At the start of the window's render pass, before anything of the scene: the black background, and the
    // picture itself when it goes straight into the window.
    void renderUnderlay()
    {
        if (!m_underlay)
            return;
        m_window->beginExternalCommands();
        if (m_direct && m_context) {
            const bool newFrame = MpvLibrary::functions().render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
            // The window's framebuffer, or whatever the scene graph renders into for this frame.
            GLint framebuffer = 0;
            QOpenGLContext::currentContext()->functions()->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
            // mpv expects OpenGL's defaults; the render pass left depth testing and more of its own behind.
            QQuickOpenGLUtils::resetOpenGLState();
            const qreal ratio = m_window->effectiveDevicePixelRatio();
            // The window's framebuffer is bottom-up.
            drawPicture(int(framebuffer),
                        QSize(int(std::lround(m_window->width() * ratio)), int(std::lround(m_window->height() * ratio))),
                        true);
            m_fboHoldsPicture = false;
            if (newFrame)
                announceFrame();
        } else {
            clearBlack();
        }
        QQuickOpenGLUtils::resetOpenGLState();
        m_window->endExternalCommands();
    }

    // mpv's current picture, fitted and letterboxed on black, over the whole of `framebuffer`.
    void drawPicture(int framebuffer, const QSize &size, bool bottomUp)
    {
        mpv_opengl_fbo target{framebuffer, size.width(), size.height(), 0};
        int flipY = bottomUp ? 1 : 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        MpvLibrary::functions().render_context_render(m_context, params);
    }

    static void clearBlack()
    {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

    void announceFrame()
    {
        onGuiThread(m_item, [](MpvVideoItem *item) { item->onFrameRendered(); });
    }

    void create(MpvPlayer *player)
    {
        std::shared_ptr<MpvCore> core = player->core();
        if (!core)
            return;
        mpv_opengl_init_params glInit{&getProcAddress, nullptr};
        const char *api = MPV_RENDER_API_TYPE_OPENGL;
        int advanced = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(api)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context *context = nullptr;
        if (MpvLibrary::functions().render_context_create(&context, core->handle(), params) < 0) {
            // A player draws into one render context at a time: when a view is replaced, the new item's node may
            // come before the old one has let go. Try again on a later frame.
            if (!m_warned)
                qWarning() << "mpv: no OpenGL render context yet; trying again";
            m_warned = true;
            onGuiThread(m_item, [](MpvVideoItem *item) {
                QPointer<MpvVideoItem> later = item;
                QTimer::singleShot(30, item, [later] {
                    if (later)
                        later->update();
                });
            });
            return;
        }
        QQuickOpenGLUtils::resetOpenGLState();
        m_context = context;
        m_core = std::move(core);
        m_player = player;
        m_fboHoldsPicture = false;
        m_target = std::make_unique<UpdateTarget>();
        m_target->item = m_item;
        // Called on mpv's threads whenever a frame is due: ask the GUI thread for a new scene graph frame.
        MpvLibrary::functions().render_context_set_update_callback(
            m_context,
            [](void *data) {
                onGuiThread(static_cast<UpdateTarget *>(data)->item, [](MpvVideoItem *item) { item->update(); });
            },
            m_target.get());
        QPointer<MpvPlayer> target = player;
        QMetaObject::invokeMethod(player, [target] {
            if (target)
                target->renderContextAttached();
        });
    }

    void release()
    {
        if (!m_context)
            return;
        // Frees mpv's GL objects: the scene graph's context is current here.
        MpvLibrary::functions().render_context_free(m_context);
        QQuickOpenGLUtils::resetOpenGLState();
        m_context = nullptr;
        m_fboHoldsPicture = false;
        m_target.reset();
        m_core.reset(); // after the render context, never before
        QPointer<MpvPlayer> target = m_player;
        if (target)
            QMetaObject::invokeMethod(target, [target] {
                if (target)
                    target->renderContextDetached();
            });
        m_player.clear();
    }

    QPointer<MpvVideoItem> m_item;
    QQuickWindow *m_window;
    QList<QMetaObject::Connection> m_connections;

    mpv_render_context *m_context = nullptr;
    std::shared_ptr<MpvCore> m_core;
    std::unique_ptr<UpdateTarget> m_target;
    QPointer<MpvPlayer> m_player;
    bool m_warned = false;
    QSize m_videoSize;

    bool m_underlay = false;
    bool m_direct = false;
    QOpenGLFramebufferObject *m_fbo = nullptr;
    QSGTexture *m_texture = nullptr;
    QSGSimpleTextureNode *m_picture = nullptr;
    bool m_fboHoldsPicture = false;
};

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

MpvVideoItem::~MpvVideoItem() = default;

QSGNode *MpvVideoItem::updatePaintNode(QSGNode *node, UpdatePaintNodeData *)
{
    auto *videoNode = static_cast<MpvVideoNode *>(node);
    if (!videoNode) {
        if (!window() || window()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            return nullptr;
        videoNode = new MpvVideoNode(this, window());
    }
    videoNode->sync(this);
    return videoNode;
}

void MpvVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void MpvVideoItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemParentHasChanged || change == ItemSceneChange)
        update();
}

Player *MpvVideoItem::player() const
{
    return m_player;
}

void MpvVideoItem::setPlayer(Player *player)
{
    if (player == m_player)
        return;
    if (auto *old = qobject_cast<MpvPlayer *>(m_player.data()))
        disconnect(old, nullptr, this, nullptr);
    m_player = player;
    if (auto *mpv = qobject_cast<MpvPlayer *>(player)) {
        // The render context has to go before the core: redraw so the node lets go of it.
        connect(mpv, &MpvPlayer::disposed, this, &QQuickItem::update);
        // Where the picture goes depends on its aspect.
        connect(mpv, &MpvPlayer::videoSizeChanged, this, &QQuickItem::update);
    }
    emit playerChanged();
    update();
}

MpvPlayer *MpvVideoItem::mpvPlayer() const
{
    auto *mpv = qobject_cast<MpvPlayer *>(m_player.data());
    return mpv && !mpv->isDisposed() && mpv->hasVideoOutput() ? mpv : nullptr;
}

void MpvVideoItem::setUnderlay(bool underlay)
{
    if (underlay == m_underlay)
        return;
    m_underlay = underlay;
    emit underlayChanged();
    update();
}

void MpvVideoItem::onFrameRendered()
{
    ++m_framesRendered;
    emit frameRendered();
}
