#pragma once

// The step the sign-in window shows.
enum class SmartAccountState { signedOut, sendingOTP, otpSent, verifying, signedIn };
