#pragma once

#include "LargePages.h"

#include <QtTest>

// A figure's test starts as the program does, its allocator asking for huge
// pages, so that its times and its memory are the program's.
#define LV_TEST_MAIN_AS_PROGRAM(TestObject)                                                                  \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        LargePages::restartWithThem(argv);                                                                   \
        QTEST_MAIN_IMPL(TestObject)                                                                          \
    }
