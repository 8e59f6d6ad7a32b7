#pragma once
// Waiting in a test for what comes later, answering events meanwhile. Qt's
// QTRY_ macros report a failure to QTest's own log, which a googletest
// program never reads, so a wait that failed there passed; these hand the
// outcome to a googletest check instead:
//     EXPECT_EQ(Eventually([&] { return list->Items(); }, listed), listed);
//     EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }));

#include <QTest>

// What `value()` gives once it equals `expected`, or when `ms` have passed.
template <class Value, class Expected>
auto Eventually(Value value, const Expected& expected, int ms = 5000) {
    (void)QTest::qWaitFor([&] { return value() == expected; }, ms);
    return value();
}
