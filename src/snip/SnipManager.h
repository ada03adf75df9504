#pragma once

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class SnipManager {
public:
    static SnipManager& shared();
    bool isSnipping = false;
    void cancel() {}
};
