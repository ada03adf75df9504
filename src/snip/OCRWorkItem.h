#pragma once

#include "snip/OCRImageVariant.h"
#include "snip/OCRPassConfig.h"

// One pass to run on one variant.
struct OCRWorkItem {
    OCRImageVariant variant;
    OCRPassConfig config;

    bool operator==(const OCRWorkItem&) const = default;

    // The pass key: no variant and pass pair runs twice in one snip.
    QString key() const { return variant.label + u'|' + config.label; }
};
