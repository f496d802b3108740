// A QML plugin that exists only for qmllint: the program registers its QML types from C++ at start-up, so the
// lint has no type description of "Quorin" to check the QML files against. qmlplugindump loads this plugin,
// which runs the same registration as the program, and writes that description.
#include "app/quorin_app.h"
#include "screens.h"

#include <QQmlExtensionPlugin>

class QuorinTypesPlugin : public QQmlExtensionPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlExtensionInterface_iid)

public:
    // All three modules come from the one registration; it runs once, whichever module is imported first.
    void registerTypes(const char *) override
    {
        registerScreens();
        QuorinApp::registerQmlTypes();
    }
};

#include "quorin_types_plugin.moc"
