// With two monitors the desk screen comes up maximised on the designer's.

#include "../integration/AppFixture.h"

#include "platform/app/StartComposition.h"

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

// --screen: the desk screen goes to the monitor named, or numbered from 1,
// wherever the designer is; one not there is said, and the designer's rule
// applies.
class ChosenScreen : public StartedWithOptions {};

TEST_F(ChosenScreen, ByNameOrNumberWhereverTheDesignerIs) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    const struct {
        const char* screen;
        int index;
    } cases[] = {{"Right", 1}, {"left", 0}, {"2", 1}, {"1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        Start({{"screen", c.screen}});
        EXPECT_TRUE(problems_.isEmpty());
        for (QScreen* designers : screens) {
            Form1->move(designers->geometry().topLeft() + QPoint(40, 40));
            Form1->BitBtn1->click();
            EXPECT_EQ(Form2->screen(), screens[c.index]);
            EXPECT_TRUE(Form2->isMaximized());
            EXPECT_TRUE(
                screens[c.index]->availableGeometry().contains(Form2->frameGeometry().topLeft()));
        }
        TearDown();
    }
}

TEST_F(ChosenScreen, OneNotThereIsSaidAndTheDesignersRuleApplies) {
    for (const char* missing : {"HDMI-1", "3"}) {
        SCOPED_TRACE(missing);
        problems_.clear();
        Start({{"screen", missing}, {"full-screen", "1"}});
        ASSERT_EQ(problems_.size(), 1);
        EXPECT_TRUE(problems_[0].startsWith(QString("lo schermo \"%1\" non c'è").arg(missing)));
        EXPECT_TRUE(problems_[0].contains("Left, Right"));
        QScreen* right = QGuiApplication::screens()[1];
        Form1->move(right->geometry().topLeft() + QPoint(40, 40));
        Form1->BitBtn1->click();
        EXPECT_EQ(Form2->screen(), right);
        EXPECT_TRUE(Form2->isFullScreen());
        TearDown();
    }
}
