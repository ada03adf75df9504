#pragma once

// Stand-in until the snippet editor is built.
class SnippetWindowController {
public:
    void close() {}
};
