/*
 * Registers a googletest listener that sets the platform layer's hooks back to null whenever a
 * test ends, passed or failed.
 */
#include "TestHooks.h"

#include "platform/app/MessageBox.h"
#include "platform/app/StartComposition.h"
#include "platform/dialogs/ColorDialog.h"
#include "platform/dialogs/FontDialog.h"
#include "platform/dialogs/OpenDialog.h"
#include "platform/dialogs/SaveDialog.h"
#include "platform/winapi/NotifyIcon.h"

#include <gtest/gtest.h>

namespace {

void ResetTestHooks() {
    // A new hook needs its line here, or its value carries over into the next test.
    platform::messageSeam = nullptr;
    platform::OpenDialog::answer = nullptr;
    platform::SaveDialog::answer = nullptr;
    platform::ColorDialog::answer = nullptr;
    platform::FontDialog::answer = nullptr;
    platform::notificationAreaSeam = nullptr;
    platform::statusNotifierHostSeam = nullptr;
    platform::startProblemSeam = nullptr;
}

class HookReset : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { ResetTestHooks(); }
};

}  // namespace

void ResetTestHooksAfterEachTest() {
    // The listener list takes ownership and deletes the object, so it must come from new.
    testing::UnitTest::GetInstance()->listeners().Append(new HookReset);
}
