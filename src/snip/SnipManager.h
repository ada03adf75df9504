#pragma once

// Where a snip's text goes.
enum class SnipDestination { queue, smartSource };

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class SnipManager {
public:
    static SnipManager& shared();
    bool isSnipping = false;
    void cancel() {}
    void start(SnipDestination) {}
};
