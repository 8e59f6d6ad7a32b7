#pragma once
// The layer's test hooks (the dialogs' answers, the message seam, the
// notification area's seams) are put back after every test, so that no test
// has to remember them and none sees another's.

// Registers the reset with GoogleTest; call once, after InitGoogleTest.
void ResetTestHooksAfterEachTest();
