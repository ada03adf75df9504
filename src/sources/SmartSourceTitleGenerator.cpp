#include "sources/SmartSourceTitleGenerator.h"

SmartSourceTitleGenerator& SmartSourceTitleGenerator::shared()
{
    static SmartSourceTitleGenerator instance;
    return instance;
}

void SmartSourceTitleGenerator::generateAndApplyTitle(const QUuid&) {}
