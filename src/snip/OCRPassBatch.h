#pragma once

#include "platform/TextRecognizer.h"
#include "snip/OCRPassResult.h"
#include "snip/OCRWorkItem.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

// Passes run side by side on a pool of workers, their results handed back in the order the passes were
// added, whatever order they finish in. stop() ends every pass of the batch, running or waiting for a
// worker; the batch's end stops the passes still running and waits for them. Without a pool each pass
// runs on the calling thread when its result is taken, one after the other.
class OCRPassBatch {
public:
    using ShouldStop = platform::TextRecognizer::ShouldStop;
    // One pass; it ends early, with none, once `shouldStop` answers true.
    using RunPass = std::function<std::optional<OCRPassResult>(const OCRWorkItem& item, const ShouldStop& shouldStop)>;

    // `shouldStop` is asked besides the batch's own stop: the snip's end stops every pass too.
    OCRPassBatch(QThreadPool* workers, RunPass run, ShouldStop shouldStop);
    ~OCRPassBatch();
    OCRPassBatch(const OCRPassBatch&) = delete;
    OCRPassBatch& operator=(const OCRPassBatch&) = delete;

    // Starts the pass as soon as a worker is free; its index is the number of passes added before it.
    qsizetype add(const OCRWorkItem& item);
    // The result of the pass at `index` once it has ended: none when it failed or was stopped.
    std::optional<OCRPassResult> take(qsizetype index);
    void stop();

private:
    struct State;

    QThreadPool* workers_;
    std::shared_ptr<State> state_;
};
