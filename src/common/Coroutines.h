#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// How this program's coroutines are written (main thread, QCoro tasks, GCC 12):
//
// - GCC 12.2 destroys a lambda with a non-trivial capture twice whenever the lambda is a temporary anywhere
//   inside a `co_await` expression. Make the future, awaiter or lambda a named variable first and await
//   the name:
//       QFuture<Outcome> work = QtConcurrent::run([image] { return recognise(image); });
//       const Outcome outcome = co_await work;
//   scripts/check-coroutines.sh fails on the unsafe form; the sanitized test run catches it when run.
// - Every awaited event ends: with its result, with an error, or with Cancelled when the object that
//   started it is destroyed first. A waiting coroutine is thereby always resumed and its frame freed;
//   after a wait it checks that its owner still lives before it touches it.
// - A coroutine that nobody awaits is started with startDetached(), never dropped bare: an exception that
//   escapes a dropped QCoro task is lost without a trace.

// Runs a coroutine that nobody awaits to its end. An exception that escapes it is logged under `name`;
// a cancellation ends it quietly.
void startDetached(QCoro::Task<> task, QString name);
