#pragma once

// What the paste panel shows: one of its three lists, or the Smart Fill preview.
enum class PopupMode { queue, snippet, smartSource, smartFillPreview };
