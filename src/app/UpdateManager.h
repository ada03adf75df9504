#pragma once

// Stand-in until this component is built: it does nothing and logs nothing of its own.
class UpdateManager {
public:
    static UpdateManager& shared();

};
