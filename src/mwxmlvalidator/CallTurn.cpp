/*
 * Serialises calls through one flag guarded by a mutex: the constructor waits until the flag is
 * free and takes it, and the destructor gives it back and wakes one waiter.
 */
#include "CallTurn.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Outcome.h"

namespace mwxv {

namespace {

std::mutex turnMutex;
std::condition_variable turnFree;
bool turnTaken = false;

// Set while this thread runs a call (its callbacks included).
thread_local bool insideCall = false;

}  // namespace

CallTurn::CallTurn(const CallControl& control) {
    if (insideCall)
        Fail(MWXV_REENTERED,
             "Wywołanie odrzucone: ten wątek już sprawdza inny plik, a funkcja zwrotna tamtego sprawdzania "
             "wywołała bibliotekę ponownie. Sprawdzanie plików nie może się zagnieżdżać; zacznij następne "
             "po zakończeniu bieżącego.");
    std::unique_lock<std::mutex> lock(turnMutex);
    while (turnTaken) {
        // Throwing here leaves both flags untouched, and as the constructor has not finished, no
        // destructor runs that would free another call's turn.
        control.ThrowIfCancelled();
        turnFree.wait_for(lock, std::chrono::milliseconds(20));
    }
    turnTaken = true;
    insideCall = true;
}

CallTurn::~CallTurn() {
    insideCall = false;
    {
        const std::lock_guard<std::mutex> lock(turnMutex);
        turnTaken = false;
    }
    turnFree.notify_one();
}

}  // namespace mwxv
