// The desk screen's keys: Escape closes it as "Chiudi" does, F11 switches
// between maximised and full screen, and a composition always starts
// maximised.

#include "AppFixture.h"

#include <QTest>

using DeskScreenKeys = AppFixture;

TEST_F(DeskScreenKeys, EscapeClosesItAndTheProgramGoesOn) {
    Form1->BitBtn1->click();
    ASSERT_TRUE(Form2->isVisible());
    QTest::keyClick(Form2, Qt::Key_Escape);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(Form1->isVisible());
    // With a modifier it is not the desk screen's key.
    Form1->BitBtn1->click();
    QTest::keyClick(Form2, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(Form2->isVisible());
}

TEST_F(DeskScreenKeys, F11SwitchesFullScreenAndCompositionMaximisesAgain) {
    Form1->BitBtn1->click();
    QTest::keyClick(Form2, Qt::Key_F11);
    EXPECT_TRUE(Form2->isFullScreen());
    QTest::keyClick(Form2, Qt::Key_F11);
    EXPECT_FALSE(Form2->isFullScreen());
    EXPECT_TRUE(Form2->isMaximized());

    QTest::keyClick(Form2, Qt::Key_F11);
    Form1->BitBtn1->click();
    EXPECT_FALSE(Form2->isFullScreen());
    EXPECT_TRUE(Form2->isMaximized());
}
