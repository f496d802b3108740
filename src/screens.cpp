#include "screens.h"

#include "app/quorin_app.h"
#include "pages/home/home_controller.h"
#include "pages/login/login_screen.h"
#include "pages/video/video_screen.h"
#include "resume/lesson_resume.h"
#include "routes/my_navigator_observer.h"
#include "update/app_updater.h"

void registerScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerLoginScreen();
    registerHomeScreen();
    registerVideoScreen();
    registerUpdateTypes();
    registerLessonResume();
    QuorinApp::setPageStackObserver(&MyNavigatorObserver::instance());
}
