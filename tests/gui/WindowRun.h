#pragma once
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QTest>
#include <QThread>

#include <utility>

#include "Form_Kartelo.h"

namespace zv::test {

// From a method stand-in (the run's worker): runs `look` on the window's
// thread, as the window's own calls are, and returns when it has run.
template <typename Look>
void OnWindowThread(TForm_Kartelo& window, Look&& look) {
    if (QThread::currentThread() == window.thread()) {
        look();
        return;
    }
    QMetaObject::invokeMethod(&window, std::forward<Look>(look), Qt::BlockingQueuedConnection);
}

// Lets the window work until its run has ended.
inline bool WaitIdle(TForm_Kartelo& window, int timeoutMs = 20000) {
    return QTest::qWaitFor([&] { return !window.Running(); }, timeoutMs);
}

// A click on "Walidatuj", then the window's work until the run it started
// has ended (its messages answered by whoever the test has set up).
inline void PressAndWait(TForm_Kartelo& window) {
    QTest::mouseClick(window.b_Walidatuj, Qt::LeftButton);
    EXPECT_TRUE(WaitIdle(window));
}

}  // namespace zv::test
