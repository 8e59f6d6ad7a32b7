#pragma once
// Qt reports some faults only as warnings (a form bound to a handler that does
// not exist prints "QObject::connect: No such slot"): every warning fails the
// running test, except the offscreen platform's own chatter.

void FailTestsOnQtWarnings();
