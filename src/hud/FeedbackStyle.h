#pragma once

// The two looks of the HUD.
enum class FeedbackStyle { queue, smart };
