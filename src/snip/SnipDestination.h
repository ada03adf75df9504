#pragma once

// Where a snip's text goes: the clipboard queue (Snip to Queue) or a new Smart Source (Smart Capture
// from Screen).
enum class SnipDestination { queue, smartSource };
