#pragma once

#include <QString>

class QColor;

// Values as Qt style sheets write them.
namespace StyleSheet {

// A colour with its opacity: "rgba(red, green, blue, alpha)", the channels 0 to 255, alpha 0 to 1.
QString rgba(const QColor& colour);

} // namespace StyleSheet
