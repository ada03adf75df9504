#pragma once

// How the fragments of one line are joined: latin puts spaces between words, cjk joins without
// separators, mixed spaces only between ASCII letters.
enum class TextJoinMode { latin, cjk, mixed };
