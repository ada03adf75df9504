#pragma once

#include <QtGlobal>

namespace platform {

// The platform-neutral key codes and modifier bits of the shortcut model, as stored in the settings; the
// key table maps each code to its X keysym.
namespace ModifierFlag {
inline constexpr quint32 ctrl = 1u << 20;
inline constexpr quint32 alt = 1u << 19;
inline constexpr quint32 super = 1u << 18;
inline constexpr quint32 shift = 1u << 17;
inline constexpr quint32 all = ctrl | alt | super | shift;
} // namespace ModifierFlag

namespace KeyCode {
inline constexpr quint16 a = 0;
inline constexpr quint16 s = 1;
inline constexpr quint16 x = 7;
inline constexpr quint16 c = 8;
inline constexpr quint16 v = 9;
inline constexpr quint16 returnKey = 36;
inline constexpr quint16 tab = 48;
inline constexpr quint16 space = 49;
inline constexpr quint16 deleteKey = 51; // Backspace
inline constexpr quint16 escape = 53;
inline constexpr quint16 ctrl = 55;
inline constexpr quint16 shift = 56;
inline constexpr quint16 capsLock = 57;
inline constexpr quint16 alt = 58;
inline constexpr quint16 super = 59;
inline constexpr quint16 leftArrow = 123;
inline constexpr quint16 rightArrow = 124;
inline constexpr quint16 downArrow = 125;
inline constexpr quint16 upArrow = 126;
} // namespace KeyCode

} // namespace platform
