import QtQuick

// The pages, each over the one before it. A page that arrives fades in over the page it covers,
// which is hidden once the fade is over; a page that leaves fades out over the page it uncovers
// and is destroyed then. Every page fills the stack. An operation that comes while a fade runs
// first brings the running fades to their end.
//
// The sign-in screen's first frame waits for everything the root view loads: a stack of our own
// spares it the controls module and its style, which nothing else on the first screens uses.
Item {
    id: stack

    property int duration: 250
    readonly property Item currentItem: d.items.length > 0 ? d.items[d.items.length - 1] : null
    readonly property int depth: d.items.length
    readonly property bool busy: d.fades.length > 0

    QtObject {
        id: d
        property var items: []
        property var fades: []

        function create(view, properties) {
            const component = Qt.createComponent(view);
            if (component.status !== Component.Ready) {
                console.warn("page failed:", view, component.errorString());
                return null;
            }
            const item = component.createObject(stack, properties);
            if (!item) {
                console.warn("page failed:", view, component.errorString());
                return null;
            }
            item.width = Qt.binding(() => stack.width);
            item.height = Qt.binding(() => stack.height);
            return item;
        }

        // Runs `item`'s opacity from `from` to `to`; `done` follows at the end, also when the fade
        // is brought to its end early.
        function fade(item, from, to, done) {
            item.opacity = from;
            const animation = fadeAnimation.createObject(stack, { target: item, from: from, to: to });
            const entry = { animation: animation, item: item, to: to, done: done, over: false };
            d.fades = d.fades.concat([entry]);
            animation.finished.connect(() => d.end(entry));
            animation.start();
        }

        function end(entry) {
            if (entry.over)
                return;
            entry.over = true;
            entry.animation.stop();
            entry.animation.destroy();
            if (entry.item)
                entry.item.opacity = entry.to;
            d.fades = d.fades.filter(e => e !== entry);
            if (entry.done)
                entry.done();
        }

        function settle() {
            for (const entry of d.fades.slice())
                d.end(entry);
        }
    }

    Component {
        id: fadeAnimation
        NumberAnimation { property: "opacity"; duration: stack.duration }
    }

    function push(view, properties) {
        d.settle();
        const below = stack.currentItem;
        const item = d.create(view, properties);
        if (!item)
            return null;
        d.items = d.items.concat([item]);
        // The first page is there at once: the window's first frame shows it, not an empty stack.
        if (!below)
            return item;
        d.fade(item, 0, 1, null);
        d.fade(below, 1, 0, () => { below.visible = false; below.opacity = 1; });
        return item;
    }

    // Every page goes; `view` becomes the only one.
    function replace(view, properties) {
        d.settle();
        const leaving = d.items.slice();
        const item = d.create(view, properties);
        if (!item)
            return null;
        d.items = [item];
        d.fade(item, 0, 1, null);
        for (const page of leaving) {
            if (page.visible)
                d.fade(page, 1, 0, () => page.destroy());
            else
                page.destroy();
        }
        return item;
    }

    function pop() {
        if (d.items.length < 2)
            return null;
        d.settle();
        const leaving = stack.currentItem;
        d.items = d.items.slice(0, d.items.length - 1);
        const uncovered = stack.currentItem;
        uncovered.visible = true;
        d.fade(uncovered, 0, 1, null);
        d.fade(leaving, 1, 0, () => leaving.destroy());
        return leaving;
    }
}
