#pragma once

// Waiting in tests. Qt's QTRY_*, QVERIFY and QCOMPARE return from the test
// function on failure without failing a GoogleTest test, so tests wait through
// these functions instead, as ASSERT_TRUE(WaitUntil(...)).
#include <QTest>

/// Lets window events run until `condition` holds; false when `timeoutMs` passed first.
template <typename Condition> [[nodiscard]] bool WaitUntil(Condition condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}
