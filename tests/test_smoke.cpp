/*
 * Builds one processor and checks that it exposes 136 parameters.
 */
#include "engine/VelkProcessor.h"
#include <gtest/gtest.h>

TEST (Smoke, ProcessorHas136Parameters)
{
    VelkProcessor p;
    EXPECT_EQ (p.getParameters().size(), 136);
}
