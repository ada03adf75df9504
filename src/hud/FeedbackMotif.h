#pragma once

// Which central motif the HUD's ring shows.
enum class FeedbackMotif { queue, smart };
