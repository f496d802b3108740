// The formula worker and the end of the program: a worker started just before the application object goes (a
// lesson screen opened and the program closed at once) must neither build its JS engine after the application is
// gone nor keep the exit waiting for the whole TeX bundle to load. The application is made and destroyed several
// times in one process, so this test has its own main.
#include "components/solution_html/tex_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<int> lateEngines{0};
QtMessageHandler previous = nullptr;

void countLateEngines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Must construct a QCoreApplication")))
        ++lateEngines;
    if (previous)
        previous(type, context, message);
}
} // namespace

int main(int argc, char **argv)
{
    previous = qInstallMessageHandler(countLateEngines);
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer exit;
        {
            QCoreApplication app(argc, argv);
            TexService::instance()->start();
            if (!TexService::instance()->isStarted()) {
                std::fprintf(stderr, "FAIL: round %d: the worker did not start\n", round);
                return 1;
            }
            exit.start();
        }
        if (TexService::instance()->isStarted()) {
            std::fprintf(stderr, "FAIL: round %d: the worker outlived the application\n", round);
            return 1;
        }
        std::printf("round %d: the application went in %lld ms\n", round, static_cast<long long>(exit.elapsed()));
    }
    if (lateEngines > 0) {
        std::fprintf(stderr, "FAIL: %d JS engines were made after the application was gone\n", lateEngines.load());
        return 1;
    }
    std::printf("PASS: the worker stopped with the application every time\n");
    return 0;
}
