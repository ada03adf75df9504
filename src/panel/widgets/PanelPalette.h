#pragma once

#include <QColor>

// The two looks of the paste panel's card and of the Smart Fill panels.
enum class PanelStyle { queue, smart };

// The fixed colours shared by the paste panel and the Smart Fill panels (sRGB).
namespace PanelPalette {

const QColor& queueTop();
const QColor& queueBottom();
const QColor& queueAccent();
const QColor& smartTop();
const QColor& smartBottom();
const QColor& smartAccent();
const QColor& white();
// White at alpha 0.72.
const QColor& softWhite();
// White at alpha 0.15: the background of pill buttons.
const QColor& controlFill();
// White at alpha 0.16: the selected row.
const QColor& selectedFill();
// White at alpha 0.22.
const QColor& border();

} // namespace PanelPalette
