#pragma once

#include "platform/TextRecognizer.h"

#include <QString>

// One configuration of a text recognition pass: its name (the scoring looks for words in it) and how the
// recogniser reads (languages, correction, language detection, minimum text height, custom words).
struct OCRPassConfig {
    QString label;
    platform::TextRecognitionOptions recognition;

    bool operator==(const OCRPassConfig&) const = default;
};
