#include "engine/VelkProcessor.h"
#include "engine/assist/Roles.h"

int VelkProcessor::getEffectiveRole() const
{
    auto* raw = parameters.getRawParameterValue ("role");
    const int r = raw != nullptr ? (int) raw->load() : 0;
    return r >= 1 && r <= 19 ? r : 19;
}
