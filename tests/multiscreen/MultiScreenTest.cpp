// With two monitors the desk screen comes up maximised on the designer's.

#include "../integration/AppFixture.h"

#include <QGuiApplication>
#include <QScreen>

using MultiScreen = AppFixture;

TEST_F(MultiScreen, TheDeskScreenIsMaximisedOnTheDesignersMonitor) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    for (QScreen* screen : {screens[1], screens[0], screens[1]}) {
        SCOPED_TRACE(screen->name().toStdString());
        Form1->move(screen->geometry().topLeft() + QPoint(40, 40));
        Form1->BitBtn1->click();
        EXPECT_EQ(Form2->screen(), screen);
        EXPECT_TRUE(Form2->isMaximized());
        // The offscreen platform keeps a window's size when it is created
        // maximised (a window manager resizes it): check where it is.
        EXPECT_TRUE(screen->availableGeometry().contains(Form2->frameGeometry().topLeft()));
    }
}
